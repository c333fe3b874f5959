"""Uses the Windows build of the window under Wine in a real X session, as
the end-to-end test uses the Linux window: checks its title and geometry,
then types, ticks, restores, drops a Japanese-named file (which Wine hands
over as WM_DROPFILES), takes "OK" back with Ctrl+Z and makes it again with
Ctrl+Y and Ctrl+Shift+Z, drops a Japanese-named file past the size limit
(an error box shows, the box keeps its text), repairs a header in place with
Ctrl+R and from the box's context menu, shows the hint balloon after "OK" on
a word the restore does not take (its screenshot shows the window's font)
until the next key, and quits with 終了, with a screenshot of each step.
Then starts it with a file named on the command line, which loads, and
again at 200 % (192 dpi) and checks that it scaled.

usage: window_under_wine.py WINE_RUN PREFIX KOTONAMI_EXE OUTPUT_FOLDER
"""

import subprocess
import sys
from pathlib import Path

from Xlib import error

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import kotonami_e2e as e2e  # noqa: E402
from xsession import (BUTTON_OK, CHECKBOX_HALF_WIDTH, MEMO1, STORED_CLIENT_SIZE,  # noqa: E402
                      TITLE, MainWindow, TestFailed, wait_until)

APPLICATION_TITLE = "Fumiroku"  # the caption of the program's error boxes
DROP_LIMIT = 16 * 1024 * 1024  # the most bytes of a dropped file that are read

STORED_POSITION = (213, 120)  # of the window's frame
LARGEST_FRAME = (16, 48)  # a frame's border and title bar fit within these


class Wine:
    """Starts the program through the Wine runner, in a prefix of its own."""

    def __init__(self, runner, prefix, program):
        self.runner, self.prefix, self.program = runner, prefix, program

    def start(self, session, *arguments):
        return session.start([self.runner, self.prefix, self.program, *arguments],
                             env=session.env)

    def set_dpi(self, session, dpi):
        """The resolution Wine gives its programs, as Windows' display scale
        does. The first call also makes the prefix, which takes a while on a
        busy machine."""
        subprocess.run([self.runner, self.prefix, "reg", "add",
                        r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                        "/d", str(dpi), "/f"],
                       env=session.env, check=True, capture_output=True, timeout=240)


def window_info(session, window_id):
    info = session.run("xwininfo", "-id", str(window_id), capture=True)
    fields = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def check_title_and_geometry(session, window, scale):
    title = session.run("xprop", "-id", str(window.id), "_NET_WM_NAME", capture=True)
    if f'"{TITLE}"' not in title:
        raise TestFailed(f"the title is {title.strip()!r}, expected {TITLE!r}")
    x, y, width, height = window_info(session, window.id)
    expected = tuple(round(side * scale) for side in STORED_CLIENT_SIZE)
    if (width, height) != expected:
        raise TestFailed(f"the client area is {width} x {height}, expected {expected}")
    # The X window is the client area; the frame around it starts at the
    # stored position.
    dx, dy = x - STORED_POSITION[0], y - STORED_POSITION[1]
    if not (0 < dx <= LARGEST_FRAME[0] * scale and 0 < dy <= LARGEST_FRAME[1] * scale):
        raise TestFailed(f"the client area starts at {x}, {y}: the frame is not at "
                             f"{STORED_POSITION}")
    print(f"title {TITLE!r}, client area {width} x {height} at {x}, {y}")


def undo_and_redo_ok(session, window):
    """"OK" is one edit: Ctrl+Z brings the typed text back, Ctrl+Y and
    Ctrl+Shift+Z restore it again."""
    window.replace_box_text(e2e.TYPED_TEXT)
    window.click(CHECKBOX_HALF_WIDTH)
    window.click(BUTTON_OK)
    window.expect_box(e2e.TYPED_TEXT_RESTORED)
    window.keys("ctrl+z")
    session.screenshot("ok-undone")
    window.expect_box(e2e.TYPED_TEXT)
    window.keys("ctrl+y")
    window.expect_box(e2e.TYPED_TEXT_RESTORED)
    window.keys("ctrl+z", "ctrl+shift+z")
    window.expect_box(e2e.TYPED_TEXT_RESTORED)
    window.click(CHECKBOX_HALF_WIDTH)


def error_box(session):
    for shown in session.mapped_windows():
        try:
            if shown.get_wm_name() == APPLICATION_TITLE:
                return shown
        except (error.BadWindow, error.BadDrawable):
            pass  # gone meanwhile
    return None


def drop_too_large(session, window):
    """A file past the limit with a Japanese name: an error box captioned
    with the program's name shows (its text, which names the file, is
    checked in form_windows_test), and the box keeps its text."""
    path = session.output / "大きな メール.txt"
    with open(path, "wb") as file:
        file.write(b"a" * (DROP_LIMIT + 1))
    try:
        window.drop_file(path, MEMO1)
        box = wait_until(lambda: error_box(session), "an error box captioned "
                         f"{APPLICATION_TITLE!r}")
        session.screenshot("too-large")
        session.run("xdotool", "windowfocus", "--sync", str(box.id))
        session.run("xdotool", "key", "Return")
        wait_until(lambda: error_box(session) is None, "the error box to close")
    finally:
        path.unlink()
    window.expect_box(e2e.TYPED_TEXT_RESTORED)


# A header whose encoded word has a lower-case encoding letter, which the
# restore does not take.
LOWER_B_HEADER = "Subject: =?ISO-2022-JP?b?GyRCJEgkJCQmGyhC?="


def shown_popup(session, window):
    """A mapped window other than the main one (the hint balloon)."""
    for shown in session.mapped_windows():
        try:
            if shown.id != window.id and shown.get_geometry().width > 100:
                return shown
        except (error.BadWindow, error.BadDrawable):
            pass  # gone meanwhile
    return None


def hint_after_ok(session, window):
    """"OK" on a word the restore does not take: a balloon over the box, in
    the window's font, until the next key."""
    window.replace_box_text(LOWER_B_HEADER)
    window.click(CHECKBOX_HALF_WIDTH)
    window.click(BUTTON_OK)
    wait_until(lambda: shown_popup(session, window), "the hint balloon")
    session.screenshot("hint")
    window.keys("Right")
    wait_until(lambda: shown_popup(session, window) is None, "the hint balloon to go")
    window.click(CHECKBOX_HALF_WIDTH)


def open_file_on_the_command_line(session, wine):
    """kotonami.exe FILE, as Explorer starts it for a file dropped on it."""
    path = session.output / "開く メール.txt"
    path.write_bytes(e2e.TYPED_TEXT.encode() + b"\r\n")
    window = MainWindow(session, wine.start(session, "Z:" + str(path).replace("/", "\\")))
    window.expect_box(e2e.TYPED_TEXT + "\n")
    session.screenshot("opened-with")
    e2e.quit_with_exit_code_0(session, window)


def use_under_wine(session, wine):
    wine.set_dpi(session, 96)
    program = wine.start(session)
    window = MainWindow(session, program)
    check_title_and_geometry(session, window, 1)
    session.screenshot("started")
    e2e.restore_typed_and_dropped(session, window)
    undo_and_redo_ok(session, window)
    drop_too_large(session, window)
    e2e.repair_in_context(session, window)
    hint_after_ok(session, window)
    e2e.quit_with_exit_code_0(session, window)
    open_file_on_the_command_line(session, wine)


def use_at_200_percent(session, wine):
    wine.set_dpi(session, 192)
    try:
        program = wine.start(session)
        window = MainWindow(session, program)
        check_title_and_geometry(session, window, 2)
        window.type_into_box(e2e.TYPED_TEXT)
        session.screenshot("at-200-percent")
        e2e.quit_with_exit_code_0(session, window)
    finally:
        wine.set_dpi(session, 96)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    wine = Wine(argv[1], argv[2], argv[3])
    output = Path(argv[4])

    def use(session):
        use_under_wine(session, wine)
        use_at_200_percent(session, wine)

    return e2e.run_in_x_session(output, use)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

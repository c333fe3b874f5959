"""Uses the built kotonami in a real X session, as a person would.

Starts a virtual X server and the program on it, types a JIS kanji run whose
escape sequences were lost, ticks 半角排他モード, clicks OK and reads the box
back through the clipboard; then drops a Shift_JIS file whose character is
split by a CR LF onto the text box, unticks the check box, clicks OK and reads
the box again; then clicks 終了 and checks the exit code. A screenshot of each
step is written to the output folder. A file holding 髙橋 in both of the
forms CP932 has for 髙 is dropped too, and shows 髙橋 twice. Last, a header
with ASCII around an undecoded encoded word is typed and repaired in place
with Ctrl+R, taken back with Ctrl+Z, and repaired again from the box's context
menu ("前後を残して修復").

usage: kotonami_e2e.py KOTONAMI OUTPUT_FOLDER
"""

import ctypes
import os
import select
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

from xdnd_source import DropFailed, FileDragSource

WINDOW_NAME = "Fumiroku"
STORED_CLIENT_WIDTH = 309  # the controls span 309 x 190 at the stored size

# Controls as (left, top, width, height) in the client area at the stored size.
MEMO1 = (0, 0, 306, 161)
BUTTON_OK = (106, 165, 59, 25)
BUTTON_QUIT = (250, 165, 59, 25)
CHECKBOX_HALF_WIDTH = (0, 170, 97, 17)

# '$3$s$K$A$O' is the kanji run of ESC '$B' '$3$s$K$A$O' ESC '(B' with its
# escape sequences lost: with no kanji escape left, half-width exclusive mode
# reads the text as one kanji run, and its pairs are こんにちは. (Had only the
# ESC bytes been lost, '$B' and '(B' would be data and add two codes.)
TYPED_TEXT = "$3$s$K$A$O"
TYPED_TEXT_RESTORED = "こんにちは"

# あい in Shift_JIS, the lead byte of あ split from its trail byte by CR LF.
DROPPED_FILE_BYTES = b"\x82\r\n\xa0\x82\xa2"
DROPPED_FILE_RESTORED = "あい"

# 髙橋 twice: 髙 first in the NEC-selected form that an ISO-2022-JP-MS word
# restores to, then in the IBM extension form it encodes to. Both show as 髙;
# the box marks the first with an invisible form selector.
TAKAHASHI_BYTES = b"\xee\xe0\x8b\xb4\r\n\xfb\xfc\x8b\xb4"
TAKAHASHI_SHOWN = "髙\ufe0b橋\n髙橋"

# A header whose encoded word (ESC '$B' '$H$$$&' ESC '(B': という) no reader
# decoded, with text around it that the repair keeps.
REPAIR_TEXT = "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?= No.4"
REPAIR_TEXT_REPAIRED = "Subject: という No.4"

WAIT_SECONDS = 20


class TestFailed(Exception):
    pass


def die_with_this_process():
    """Run in each child before it starts: the kernel ends the child when
    this driver ends, even if it is killed without a chance to clean up."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Session:
    """The processes this test starts, ended in reverse order on exit."""

    def __init__(self, output):
        self.output = output
        self.processes = []
        self.env = None
        self.display_name = None
        self.screenshots = 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        return False

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=die_with_this_process, **kwargs)
        self.processes.append(process)
        return process

    def start_x_server(self):
        """Starts Xvfb on a display it picks itself, so that parallel runs
        never collide, and reads the display number back."""
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                    "-dpi", "96", "-nolisten", "tcp", "-noreset"],
                   pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = read_line(read_end, WAIT_SECONDS)
        os.close(read_end)
        if not number:
            raise TestFailed("Xvfb did not report a display")
        self.display_name = ":" + number
        runtime = self.output / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.display_name, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=str(runtime))
        self.env.pop("XAUTHORITY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *argv, capture=False):
        result = subprocess.run(argv, env=self.env, capture_output=True,
                                encoding="utf-8" if capture else None, timeout=WAIT_SECONDS)
        if result.returncode != 0:
            raise TestFailed(f"{argv[0]} failed: {result.stderr!r}")
        return result.stdout if capture else None

    def screenshot(self, step):
        self.screenshots += 1
        path = self.output / f"{self.screenshots}-{step}.png"
        self.run("import", "-window", "root", str(path))
        print(f"screenshot: {path}")


def read_line(fd, timeout):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


def wait_until(condition, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise TestFailed(f"timed out waiting for {what}")


class MainWindow:
    """The program's window, driven with the pointer and keyboard through
    xdotool, at the points where the stored layout puts its controls."""

    def __init__(self, session, program):
        self.session = session
        self.program = program
        self.id = wait_until(self.find, "the window to show")
        self.scale = self.client_width() / STORED_CLIENT_WIDTH

    def find(self):
        if self.program.poll() is not None:
            raise TestFailed(f"the program ended with {self.program.returncode} before its window showed")
        try:
            found = self.session.run("xdotool", "search", "--onlyvisible", "--name",
                                     WINDOW_NAME, capture=True)
        except TestFailed:
            return None  # xdotool fails while no window matches
        return int(found.split()[0]) if found.strip() else None

    def client_width(self):
        shell = self.session.run("xdotool", "getwindowgeometry", "--shell", str(self.id),
                                 capture=True)
        fields = dict(line.split("=", 1) for line in shell.split())
        return int(fields["WIDTH"])

    def centre(self, control):
        left, top, width, height = control
        return (round((left + width / 2) * self.scale), round((top + height / 2) * self.scale))

    def click(self, control):
        x, y = self.centre(control)
        self.session.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                         "click", "1")
        time.sleep(0.3)  # let the window handle the click before the next step

    def type_into_box(self, text):
        self.click(MEMO1)
        self.session.run("xdotool", "windowfocus", "--sync", str(self.id))
        self.session.run("xdotool", "type", "--delay", "30", text)

    def replace_box_text(self, text):
        self.click(MEMO1)
        self.session.run("xdotool", "windowfocus", "--sync", str(self.id))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.run("xdotool", "type", "--delay", "30", text)

    def keys(self, *keys):
        self.session.run("xdotool", "key", "--delay", "100", *keys)
        time.sleep(0.3)

    def context_menu_last_item(self):
        """Opens the box's context menu and chooses its last item."""
        x, y = self.centre(MEMO1)
        self.session.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                         "click", "3")
        time.sleep(0.5)
        self.keys("Up", "Return")

    def copy_box(self):
        self.click(MEMO1)
        self.session.run("xdotool", "key", "ctrl+a", "ctrl+c")

    def clipboard(self):
        try:
            return self.session.run("xclip", "-o", "-selection", "clipboard",
                                    "-t", "UTF8_STRING", capture=True)
        except TestFailed:
            return None  # nothing copied yet

    def expect_box(self, expected):
        self.expect_box_where(lambda text: text == expected, repr(expected))

    def expect_box_where(self, holds, what):
        """Copies the box to the clipboard and checks it; the copy reaches
        the clipboard asynchronously, so the last text seen is the one judged."""
        self.copy_box()
        seen = None
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and not (seen is not None and holds(seen)):
            time.sleep(0.2)
            seen = self.clipboard()
        if seen is None or not holds(seen):
            raise TestFailed(f"the box holds {seen!r}, expected {what}")
        print(f"box holds {seen!r}")

    def drop_file(self, path, control):
        x, y = self.centre(control)
        source = FileDragSource(self.session.display_name)
        try:
            source.drop_file(self.id, path, x, y, timeout=WAIT_SECONDS)
        except DropFailed as failure:
            raise TestFailed(f"dropping {path.name}: {failure}") from None
        finally:
            source.close()
        time.sleep(0.3)


def write_dropped_file(output):
    """A saved mail with a Japanese name, in a folder with spaces."""
    folder = output / "受信 メール"
    folder.mkdir(exist_ok=True)
    path = folder / "日本語 メール.txt"
    path.write_bytes(DROPPED_FILE_BYTES)
    return path


def loaded_not_restored(text):
    """The box after the drop: the lead byte, the line feed that stayed of the
    CR LF, the lone trail byte, い. The two bytes that form no character show
    as one escape character each, so only the readable parts are compared."""
    return len(text) == 4 and text[1] == "\n" and text[3] == "い"


def use_the_program(session, kotonami):
    program = session.start([str(kotonami)], env=session.env)
    window = MainWindow(session, program)
    session.screenshot("started")

    window.type_into_box(TYPED_TEXT)
    window.click(CHECKBOX_HALF_WIDTH)
    session.screenshot("typed-and-ticked")
    window.click(BUTTON_OK)
    session.screenshot("restored-half-width")
    window.expect_box(TYPED_TEXT_RESTORED)

    window.drop_file(write_dropped_file(session.output), MEMO1)
    session.screenshot("file-dropped")
    window.expect_box_where(loaded_not_restored, "the file's text, not yet restored")
    window.click(CHECKBOX_HALF_WIDTH)
    window.click(BUTTON_OK)
    session.screenshot("restored-shift-jis")
    window.expect_box(DROPPED_FILE_RESTORED)

    takahashi = session.output / "髙橋.txt"
    takahashi.write_bytes(TAKAHASHI_BYTES)
    window.drop_file(takahashi, MEMO1)
    session.screenshot("takahashi-both-forms")
    window.expect_box(TAKAHASHI_SHOWN)

    window.replace_box_text(REPAIR_TEXT)
    window.keys("ctrl+r")
    session.screenshot("repaired-in-context")
    window.expect_box(REPAIR_TEXT_REPAIRED)
    window.keys("ctrl+z")
    window.expect_box(REPAIR_TEXT)
    window.context_menu_last_item()
    session.screenshot("repaired-from-menu")
    window.expect_box(REPAIR_TEXT_REPAIRED)

    window.click(BUTTON_QUIT)
    try:
        code = program.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise TestFailed("the program did not end on 終了") from None
    session.screenshot("closed")
    if code != 0:
        raise TestFailed(f"the program exited with {code}, expected 0")
    print("exit code 0")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kotonami, output = Path(argv[1]), Path(argv[2])
    output.mkdir(parents=True, exist_ok=True)
    for old in output.glob("*.png"):
        old.unlink()  # screenshots of an earlier run would mislead
    # ctest ends a test that runs too long with SIGTERM: clean up then too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    with Session(output) as session:
        try:
            session.start_x_server()
            use_the_program(session, kotonami)
        except Exception as failure:
            if not isinstance(failure, TestFailed):
                traceback.print_exc()
            try:
                session.screenshot("failed")
            except Exception:
                pass  # the X server itself may be what failed
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""The real program in an X session (Xvfb): the window's title, class, icon
and place as a window manager reads them, ESC-lost JIS typed in and restored
by "OK" in half-width exclusive mode with no hint, a hint after "OK" on a
word the restore does not take that goes at the next key, screenshots of the
window, of a tool tip, of the hint and of the box's Japanese context menu, a
file named on the command line loaded, copied out as plain text beside its
bytes and pasted back as those bytes, exit code 0 whether the window is
closed by "終了" or by its close command, and, where Qt cannot start, the
program's line, Qt's reason and exit code 1.

With --launch-quit N it instead starts and quits the program N times, by
"終了", the close command and Ctrl+Q in turn, with and without text in the
box: each run must exit with 0 and print nothing.

Runs under Debian's python3, which python3-xlib serves.
Usage: window_x_session_test.py --program PATH --screenshots DIR [--launch-quit N]
"""
import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))

from Xlib import X, error  # noqa: E402

from xsession import (BUTTON_CLEAR, BUTTON_OK, BUTTON_QUIT, CHECKBOX_HALF_WIDTH,  # noqa: E402
                      MEMO1,
                      STORED_CLIENT_SIZE, TITLE, WAIT_SECONDS, MainWindow, TestFailed,
                      XSession, wait_until)

POSITION = (213, 120)

# '$B$3$s$K$A$O(B' is ESC '$B' '$3$s$K$A$O' ESC '(B' with both ESC bytes
# lost: with no kanji escape left, half-width exclusive mode reads it all as
# one kanji run, '$B' and '(B' included. Its pairs are ぢこんにちは and
# (0x28, 0x42), a code CP932 lacks: of its Shift_JIS bytes 0x84 0xC0, the
# lead byte starts no character and shows as an escape character (U+F700
# plus the byte), and 0xC0 on its own is the half-width katakana ﾀ.
TYPED_TEXT = "$B$3$s$K$A$O(B"
TYPED_TEXT_RESTORED = "ぢこんにちは\uf784ﾀ"

# An encoded word with a lower-case encoding letter, which the restore does
# not take.
LOWER_B_HEADER = "Subject: =?ISO-2022-JP?b?GyRCJEgkJCQmGyhC?="

# 髙 in its NEC-selected form (EE E0), which the box shows with a form
# selector after it, then 橋: copied out, the plain text has no selector.
TAKAHASHI_BYTES = b"\xee\xe0\x8b\xb4"
BYTES_TARGET = "application/x-kotonami-cp932"

passed = 0
failures = []


def check(condition, message):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(message)
        print("FAIL: " + message, flush=True)


def utf8_property(session, window, name):
    value = window.get_full_property(session.x.intern_atom(name),
                                     session.x.intern_atom("UTF8_STRING"))
    return value.value.decode("utf-8") if value else None


def check_window_as_shown(session, main):
    window = main.window
    check(window.get_wm_name() == TITLE, "WM_NAME is %r" % window.get_wm_name())
    net_name = utf8_property(session, window, "_NET_WM_NAME")
    check(net_name == TITLE, "_NET_WM_NAME is %r" % net_name)
    wm_class = window.get_wm_class()
    check(wm_class is not None and wm_class[1] == "Fumiroku", "WM_CLASS is %r" % (wm_class,))
    icon = window.get_full_property(session.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    check(icon is not None and len(icon.value) > 2, "the window has no icon for the task bar")
    size = main.client_size()
    check(size == STORED_CLIENT_SIZE, "client area is %dx%d" % size)
    place = window.translate_coords(session.x.screen().root, 0, 0)
    check((-place.x, -place.y) == POSITION, "window is at %d,%d" % (-place.x, -place.y))
    session.screenshot("window", main.id)


def check_restore(session, main):
    """ESC-lost JIS typed in, half-width exclusive mode, "OK": the box holds
    the restored text."""
    main.type_into_box(TYPED_TEXT, delay_ms=20)
    main.click(CHECKBOX_HALF_WIDTH)
    session.screenshot("typed", main.id)
    main.click(BUTTON_OK)
    session.screenshot("restored", main.id)
    try:
        main.expect_box(TYPED_TEXT_RESTORED)
    except TestFailed as failure:
        check(False, str(failure))
    else:
        check(True, "the restored text")


def shown_tool_tip(session, main):
    """The tool tip (or hint) window if one shows: a mapped window other than
    the main one."""
    for window in session.mapped_windows():
        try:
            if window.id != main.id and window.get_geometry().width > 100:
                return window
        except (error.BadWindow, error.BadDrawable):
            pass  # gone meanwhile
    return None


def check_tool_tip(session, main):
    """Hovering the check box shows its tool tip, a window of its own."""
    main.move_to(CHECKBOX_HALF_WIDTH)
    try:
        tip = wait_until(lambda: shown_tool_tip(session, main), "the tool tip")
    except TestFailed:
        tip = None
    check(tip is not None, "no tool tip shows over the check box")
    session.screenshot("tool-tip")


def check_hint(session, main):
    """"OK" on a word the restore does not take: a hint shows over the box
    and goes at the next key."""
    main.replace_box_text(LOWER_B_HEADER)
    main.click(BUTTON_OK)
    try:
        hint = wait_until(lambda: shown_tool_tip(session, main), "the hint")
    except TestFailed:
        hint = None
    check(hint is not None, "no hint shows after OK on a lower-case ?b? word")
    session.screenshot("hint")
    main.keys("Right")
    check(shown_tool_tip(session, main) is None, "the hint stays after a key")


def check_context_menu(session, main):
    """The box's context menu, Qt's own items in Japanese (the offscreen test
    reads their texts): a screenshot to look at."""
    x, y = main.centre(MEMO1)
    session.run("xdotool", "mousemove", "--window", str(main.id), str(x), str(y), "click", "3")
    try:
        wait_until(lambda: shown_tool_tip(session, main), "the context menu")
    except TestFailed:
        check(False, "no context menu shows")
    time.sleep(0.3)  # let it paint
    session.screenshot("context-menu-japanese")
    main.keys("Escape")


def clipboard_bytes(session, target):
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target],
                            env=session.env, capture_output=True, timeout=WAIT_SECONDS)
    return result.stdout if result.returncode == 0 else None


def check_file_argument_and_copy(session, program, folder):
    """`kotonami FILE` loads the file; copying it out gives plain text beside
    the bytes, and pasting it back gives the bytes again."""
    path = folder / "髙橋.txt"
    path.write_bytes(TAKAHASHI_BYTES)
    main = MainWindow(session, session.start([str(program), str(path)], env=session.env))
    try:
        main.expect_box("髙橋")  # copies the box: the plain text has no selector
    except TestFailed as failure:
        check(False, "kotonami FILE, copied out: " + str(failure))
    else:
        check(True, "kotonami FILE, copied out")
    copied = clipboard_bytes(session, BYTES_TARGET)
    check(copied == TAKAHASHI_BYTES, "the copied bytes are %r" % copied)
    main.click(BUTTON_CLEAR)
    main.click(MEMO1)
    main.keys("ctrl+v", "ctrl+a", "ctrl+c")
    pasted = None
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline and pasted != TAKAHASHI_BYTES:
        time.sleep(0.2)
        pasted = clipboard_bytes(session, BYTES_TARGET)
    check(pasted == TAKAHASHI_BYTES, "pasted back, the box holds %r" % pasted)
    main.click(BUTTON_QUIT)
    code = main.exit_code()
    check(code == 0, "exit code after kotonami FILE is %d" % code)


def check_without_display(program):
    """Where Qt cannot start: the program's line, then Qt's own reason, and
    exit code 1."""
    cases = (
        ("without DISPLAY", {}, b"could not connect to display"),
        ("with DISPLAY=:99999", {"DISPLAY": ":99999"}, b"could not connect to display :99999"),
        ("with a platform plugin missing", {"QT_QPA_PLATFORM": "nosuchplugin"},
         b'platform plugin "nosuchplugin"'),
    )
    for what, settings, reason in cases:
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        environment.update(settings)
        result = subprocess.run([program], env=environment, capture_output=True,
                                timeout=WAIT_SECONDS)
        check(result.returncode == 1, "%s: exit code %d" % (what, result.returncode))
        first, _, rest = result.stderr.partition(b"\n")
        check(first == b"kotonami: the window cannot start:" and reason in rest
              and not result.stdout,
              "%s: printed %r %r" % (what, result.stdout, result.stderr))


def launch_and_quit(session, program, cycles):
    """Starts and quits the program `cycles` times: 終了, the close command and
    Ctrl+Q in turn, each with and without text typed into the box."""
    ways = ("終了", "close command", "Ctrl+Q")
    for cycle in range(cycles):
        way = ways[cycle % 3]
        with_text = (cycle // 3) % 2 == 1
        main = MainWindow(session, session.start_program(program, capture=True))
        main.click(MEMO1)
        if with_text:
            session.run("xdotool", "type", "--delay", "5", "$B$3$s")
        if way == "終了":
            main.click(BUTTON_QUIT)
        elif way == "close command":
            main.send_close_command()
        else:
            session.run("xdotool", "key", "ctrl+q")
        code = main.exit_code()
        printed = main.output()
        what = "run %d (%s, %s text)" % (cycle + 1, way, "with" if with_text else "without")
        check(code == 0, "%s: exit code %d" % (what, code))
        check(not printed, "%s printed %r" % (what, printed[:2000]))


def use_the_window(session, program):
    check_without_display(program)
    main = MainWindow(session, session.start_program(program))
    check_window_as_shown(session, main)
    check_restore(session, main)
    check(shown_tool_tip(session, main) is None, "a hint shows after a good restore")
    check_hint(session, main)
    check_context_menu(session, main)
    check_tool_tip(session, main)
    main.click(BUTTON_QUIT)
    code = main.exit_code()
    check(code == 0, "exit code after 終了 is %d" % code)

    main = MainWindow(session, session.start_program(program))
    main.send_close_command()
    code = main.exit_code()
    check(code == 0, "exit code after the close command is %d" % code)

    check_file_argument_and_copy(session, program, session.output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--launch-quit", type=int, default=0, metavar="N")
    options = parser.parse_args()
    try:
        with XSession(options.screenshots) as session:
            if options.launch_quit:
                launch_and_quit(session, options.program, options.launch_quit)
            else:
                use_the_window(session, options.program)
    except TestFailed as failure:
        check(False, str(failure))
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Uses the built kotonami in a real X session, as a person would.

Starts a virtual X server and the program on it, types a JIS kanji run whose
escape sequences were lost, ticks 半角排他モード, clicks OK and reads the box
back through the clipboard; then drops a Shift_JIS file whose character is
split by a CR LF onto the text box, unticks the check box, clicks OK and reads
the box again; then clicks 終了 and checks the exit code. A screenshot of each
step is written to the output folder. A file holding 髙橋 in both of the
forms CP932 has for 髙 is dropped too, and is copied out as plain 髙橋 twice. Last, a header
with ASCII around an undecoded encoded word is typed and repaired in place
with Ctrl+R, taken back with Ctrl+Z, and repaired again from the box's context
menu ("前後を残して修復").

usage: kotonami_e2e.py KOTONAMI OUTPUT_FOLDER
"""

import signal
import sys
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from xsession import (BUTTON_OK, BUTTON_QUIT, CHECKBOX_HALF_WIDTH, MEMO1,  # noqa: E402
                      MainWindow, TestFailed, XSession)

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
# the box marks the first with an invisible form selector, which a copy out
# of the box leaves behind: pasted elsewhere, both are the same 髙橋.
TAKAHASHI_BYTES = b"\xee\xe0\x8b\xb4\r\n\xfb\xfc\x8b\xb4"
TAKAHASHI_COPIED = "髙橋\n髙橋"

# A header whose encoded word (ESC '$B' '$H$$$&' ESC '(B': という) no reader
# decoded, with text around it that the repair keeps.
REPAIR_TEXT = "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?= No.4"
REPAIR_TEXT_REPAIRED = "Subject: という No.4"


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
    window = MainWindow(session, session.start_program(kotonami))
    session.screenshot("started")
    restore_typed_and_dropped(session, window)
    repair_in_context(session, window)
    quit_with_exit_code_0(session, window)


def restore_typed_and_dropped(session, window):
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
    window.expect_box(TAKAHASHI_COPIED)


def repair_in_context(session, window):
    window.replace_box_text(REPAIR_TEXT)
    window.keys("ctrl+r")
    session.screenshot("repaired-in-context")
    window.expect_box(REPAIR_TEXT_REPAIRED)
    window.keys("ctrl+z")
    window.expect_box(REPAIR_TEXT)
    window.context_menu_last_item()
    session.screenshot("repaired-from-menu")
    window.expect_box(REPAIR_TEXT_REPAIRED)


def quit_with_exit_code_0(session, window):
    window.click(BUTTON_QUIT)
    code = window.exit_code()
    session.screenshot("closed")
    if code != 0:
        raise TestFailed(f"the program exited with {code}, expected 0")
    print("exit code 0")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kotonami, output = Path(argv[1]), Path(argv[2])
    return run_in_x_session(output, lambda session: use_the_program(session, kotonami))


def run_in_x_session(output, use):
    """Starts an X session, calls use(session) and reports: 0 when it passed."""
    output.mkdir(parents=True, exist_ok=True)
    for old in output.glob("*.png"):
        old.unlink()  # screenshots of an earlier run would mislead
    # ctest ends a test that runs too long with SIGTERM: clean up then too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    session = None
    try:
        with XSession(output) as session:
            try:
                use(session)
            except Exception:
                try:
                    session.screenshot("failed")
                except Exception:
                    pass  # the X server itself may be what failed
                raise
    except Exception as failure:
        if not isinstance(failure, TestFailed):
            traceback.print_exc()
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

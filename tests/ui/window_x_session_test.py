#!/usr/bin/python3
"""The real program in an X session (Xvfb): the window's title, class, icon
and place as a window manager reads them, screenshots of the window and of a
tool tip, exit code 0 whether the window is closed by "終了" or by its close
command, and one line and exit code 1 where no display can be reached.

With --launch-quit N it instead starts and quits the program N times, by
"終了", the close command and Ctrl+Q in turn, with and without text in the
box: each run must exit with 0 and print nothing.

Runs under Debian's python3, which python3-xlib serves.
Usage: window_x_session_test.py --program PATH --screenshots DIR [--launch-quit N]
"""
import argparse
import os
import select
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay, protocol

TITLE = "Fumiroku Ver 1.00 Rev 1.00112119"
CLIENT_SIZE = (309, 190)
POSITION = (213, 120)
# Client coordinates of the controls' centres, from the stored layout.
MEMO = (153, 80)
QUIT_BUTTON = (279, 177)
OK_BUTTON = (135, 177)
CHECK_BOX = (7, 178)
TIMEOUT = 20.0

passed = 0
failures = []


def check(condition, message):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(message)
        print("FAIL: " + message, flush=True)


def start_xvfb():
    """Starts Xvfb on a free display; returns the process and display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def wait_until(predicate, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError("timed out waiting for " + what)


class Session:
    def __init__(self, program, display_name, runtime_dir, capture=False):
        self.display_name = display_name
        environment = dict(os.environ, DISPLAY=display_name, QT_QPA_PLATFORM="xcb",
                           XDG_RUNTIME_DIR=runtime_dir)
        self.x = xdisplay.Display(display_name)
        output = subprocess.PIPE if capture else None
        self.process = subprocess.Popen([program], env=environment, stdout=output, stderr=output)
        try:
            self.window = wait_until(self.find_window, "the main window")
        except Exception:
            self.end()
            raise
        # Let the first paint land before anything looks at the window.
        time.sleep(0.5)

    def find_window(self):
        if self.process.poll() is not None:
            raise RuntimeError("the program ended early with %d" % self.process.returncode)
        for window in self.x.screen().root.query_tree().children:
            attributes = window.get_attributes()
            if attributes.map_state == X.IsViewable and window.get_wm_name() == TITLE:
                return window
        return None

    def utf8_property(self, name):
        atom = self.x.intern_atom(name)
        value = self.window.get_full_property(atom, self.x.intern_atom("UTF8_STRING"))
        return value.value.decode("utf-8") if value else None

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True,
                       env=dict(os.environ, DISPLAY=self.display_name))

    def click(self, point):
        self.xdotool("mousemove", "--window", str(self.window.id), str(point[0]), str(point[1]),
                     "click", "1")
        time.sleep(0.3)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display_name, "-window", str(self.window.id),
                        path], check=True)
        print("screenshot: " + path, flush=True)

    def send_close_command(self):
        """What a window manager sends for the title bar's close button."""
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def exit_code(self):
        return self.process.wait(timeout=TIMEOUT)

    def output(self):
        """What the program printed, once it has ended (capture=True)."""
        out, err = self.process.communicate(timeout=TIMEOUT)
        return (out or b"") + (err or b"")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.x.close()


def check_window_as_shown(session, screenshots):
    check(session.window.get_wm_name() == TITLE, "WM_NAME is %r" % session.window.get_wm_name())
    net_name = session.utf8_property("_NET_WM_NAME")
    check(net_name == TITLE, "_NET_WM_NAME is %r" % net_name)
    wm_class = session.window.get_wm_class()
    check(wm_class is not None and wm_class[1] == "Fumiroku", "WM_CLASS is %r" % (wm_class,))
    icon = session.window.get_full_property(session.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    check(icon is not None and len(icon.value) > 2, "the window has no icon for the task bar")
    geometry = session.window.get_geometry()
    check((geometry.width, geometry.height) == CLIENT_SIZE,
          "client area is %dx%d" % (geometry.width, geometry.height))
    place = session.window.translate_coords(session.x.screen().root, 0, 0)
    check((-place.x, -place.y) == POSITION, "window is at %d,%d" % (-place.x, -place.y))
    session.screenshot(os.path.join(screenshots, "window.png"))

    # ESC-lost JIS typed in, half-width exclusive mode, "OK": the box shows
    # the restored Japanese (and escapes for the code CP932 lacks).
    session.click(MEMO)
    session.xdotool("type", "--delay", "20", "$B$3$s$K$A$O(B")
    session.click(CHECK_BOX)
    session.screenshot(os.path.join(screenshots, "typed.png"))
    session.click(OK_BUTTON)
    session.screenshot(os.path.join(screenshots, "restored.png"))


def shown_tool_tip(session):
    """The tool tip window if one shows: a mapped window other than the main one."""
    for window in session.x.screen().root.query_tree().children:
        if (window.id != session.window.id and window.get_attributes().map_state == X.IsViewable
                and window.get_geometry().width > 100):
            return window
    return None


def check_tool_tip(session, screenshots):
    """Hovering the check box shows its tool tip, a window of its own."""
    session.xdotool("mousemove", "--window", str(session.window.id), str(CHECK_BOX[0]),
                    str(CHECK_BOX[1]))
    try:
        tip = wait_until(lambda: shown_tool_tip(session), "the tool tip")
    except TimeoutError:
        tip = None
    check(tip is not None, "no tool tip shows over the check box")
    path = os.path.join(screenshots, "tool-tip.png")
    subprocess.run(["import", "-display", session.display_name, "-window", "root", path],
                   check=True)
    print("screenshot: " + path, flush=True)


def check_without_display(program):
    """Where no display can be reached: one line on standard error, exit 1."""
    for display in (None, ":99999"):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        if display:
            environment["DISPLAY"] = display
        result = subprocess.run([program], env=environment, capture_output=True, timeout=TIMEOUT)
        what = "with DISPLAY=%s" % display if display else "without DISPLAY"
        check(result.returncode == 1, "%s: exit code %d" % (what, result.returncode))
        check(result.stderr == b"kotonami: cannot connect to a display\n" and not result.stdout,
              "%s: printed %r %r" % (what, result.stdout, result.stderr))


def launch_and_quit(program, display_name, runtime_dir, cycles):
    """Starts and quits the program `cycles` times: 終了, the close command and
    Ctrl+Q in turn, each with and without text typed into the box."""
    ways = ("終了", "close command", "Ctrl+Q")
    for cycle in range(cycles):
        way = ways[cycle % 3]
        with_text = (cycle // 3) % 2 == 1
        session = Session(program, display_name, runtime_dir, capture=True)
        try:
            session.click(MEMO)
            if with_text:
                session.xdotool("type", "--delay", "5", "$B$3$s")
            if way == "終了":
                session.click(QUIT_BUTTON)
            elif way == "close command":
                session.send_close_command()
            else:
                session.xdotool("key", "ctrl+q")
            code = session.exit_code()
            printed = session.output()
        finally:
            session.end()
        what = "run %d (%s, %s text)" % (cycle + 1, way, "with" if with_text else "without")
        check(code == 0, "%s: exit code %d" % (what, code))
        check(not printed, "%s printed %r" % (what, printed[:2000]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--launch-quit", type=int, default=0, metavar="N")
    options = parser.parse_args()
    os.makedirs(options.screenshots, exist_ok=True)

    xvfb, display_name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as runtime_dir:
            os.chmod(runtime_dir, 0o700)
            if options.launch_quit:
                launch_and_quit(options.program, display_name, runtime_dir, options.launch_quit)
                return report()
            check_without_display(options.program)
            session = Session(options.program, display_name, runtime_dir)
            try:
                check_window_as_shown(session, options.screenshots)
                check_tool_tip(session, options.screenshots)
                session.click(QUIT_BUTTON)
                check(session.exit_code() == 0, "exit code after 終了 is %d" % session.exit_code())
            finally:
                session.end()

            session = Session(options.program, display_name, runtime_dir)
            try:
                session.send_close_command()
                check(session.exit_code() == 0,
                      "exit code after the close command is %d" % session.exit_code())
            finally:
                session.end()
    finally:
        xvfb.terminate()
        xvfb.wait()
    return report()


def report():
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

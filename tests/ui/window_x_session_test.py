#!/usr/bin/python3
"""The real program in an X session (Xvfb): the window's title, class, icon
and place as a window manager reads them, screenshots of the window, and exit
code 0 whether the window is closed by "終了" or by its close command.

Runs under Debian's python3, which python3-xlib serves.
Usage: window_x_session_test.py --program PATH --screenshots DIR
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
    def __init__(self, program, display_name, runtime_dir):
        self.display_name = display_name
        environment = dict(os.environ, DISPLAY=display_name, QT_QPA_PLATFORM="xcb",
                           XDG_RUNTIME_DIR=runtime_dir)
        self.x = xdisplay.Display(display_name)
        self.process = subprocess.Popen([program], env=environment)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    options = parser.parse_args()
    os.makedirs(options.screenshots, exist_ok=True)

    xvfb, display_name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as runtime_dir:
            os.chmod(runtime_dir, 0o700)
            session = Session(options.program, display_name, runtime_dir)
            try:
                check_window_as_shown(session, options.screenshots)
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

    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

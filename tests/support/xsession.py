"""The real program in an X session of its own, driven as a person would.

XSession starts a virtual X server (Xvfb) on a display it picks itself, so
that parallel runs never collide, starts programs on it and ends them all,
in reverse order, when it ends. MainWindow is the program's window: found by
its title, clicked and typed into with xdotool at the points where the
stored layout puts its controls, read back through the clipboard, closed by
its close command, and given files through the X drag-and-drop protocol.

Both the window's X-session test and the end-to-end test use it. Runs under
Debian's python3, which python3-xlib serves.
"""

import ctypes
import os
import select
import signal
import subprocess
import time
from pathlib import Path

from Xlib import X, display as xdisplay, error, protocol

from xdnd_source import DropFailed, FileDragSource

TITLE = "Fumiroku Ver 1.00 Rev 1.00112119"
STORED_CLIENT_SIZE = (309, 190)  # the controls span 309 x 190 at the stored size

# Controls as (left, top, width, height) in the client area at the stored size.
MEMO1 = (0, 0, 306, 161)
BUTTON_OK = (106, 165, 59, 25)
BUTTON_CLEAR = (178, 165, 59, 25)
BUTTON_QUIT = (250, 165, 59, 25)
CHECKBOX_HALF_WIDTH = (0, 170, 97, 17)

WAIT_SECONDS = 20


class TestFailed(Exception):
    pass


def wait_until(condition, what, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise TestFailed(f"timed out waiting for {what}")


def die_with_this_process():
    """Run in each child before it starts: the kernel ends the child when
    this driver ends, even if it is killed without a chance to clean up."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def read_line(fd, seconds):
    data = b""
    deadline = time.monotonic() + seconds
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


class XSession:
    """An X server of its own and the processes started on it. Screenshots
    and the programs' runtime folder go to `output`."""

    def __init__(self, output):
        self.output = Path(output)
        self.output.mkdir(parents=True, exist_ok=True)
        self.processes = []
        self.env = None
        self.display_name = None
        self.x = None
        self.screenshots = 0

    def __enter__(self):
        self.start_x_server()
        return self

    def __exit__(self, *exc):
        if self.x is not None:
            self.x.close()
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
        """Starts Xvfb at 96 dots per inch, the form's design resolution, and
        reads back the display number it picked."""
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
        self.x = xdisplay.Display(self.display_name)

    def start_program(self, program, capture=False):
        """The program on this display; with capture, what it prints is kept
        for MainWindow.output."""
        output = subprocess.PIPE if capture else None
        return self.start([str(program)], env=self.env, stdout=output, stderr=output)

    def run(self, *argv, capture=False):
        result = subprocess.run(argv, env=self.env, capture_output=True,
                                encoding="utf-8" if capture else None, timeout=WAIT_SECONDS)
        if result.returncode != 0:
            raise TestFailed(f"{argv[0]} failed: {result.stderr!r}")
        return result.stdout if capture else None

    def screenshot(self, step, window="root"):
        """The whole screen (or the window of that id), numbered in the order
        taken."""
        self.screenshots += 1
        path = self.output / f"{self.screenshots}-{step}.png"
        self.run("import", "-window", str(window), str(path))
        print(f"screenshot: {path}", flush=True)
        return path

    def mapped_windows(self):
        """The top-level windows on show. A window may go between the listing
        and the look at it (a tool tip, a menu): it is left out."""
        shown = []
        for window in self.x.screen().root.query_tree().children:
            try:
                if window.get_attributes().map_state == X.IsViewable:
                    shown.append(window)
            except (error.BadWindow, error.BadDrawable):
                pass
        return shown


class MainWindow:
    """The program's main window, once it shows."""

    def __init__(self, session, process):
        self.session = session
        self.process = process
        self.window = wait_until(self.find, "the main window")
        self.id = self.window.id
        width, _ = self.client_size()
        self.scale = width / STORED_CLIENT_SIZE[0]
        time.sleep(0.3)  # let the first paint land before anything looks at it

    def find(self):
        if self.process.poll() is not None:
            raise TestFailed(f"the program ended with {self.process.returncode} before its "
                             "window showed")
        for window in self.session.mapped_windows():
            if window.get_wm_name() == TITLE:
                return window
        return None

    def client_size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def centre(self, control):
        left, top, width, height = control
        return (round((left + width / 2) * self.scale), round((top + height / 2) * self.scale))

    def move_to(self, control):
        x, y = self.centre(control)
        self.session.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y))

    def click(self, control):
        x, y = self.centre(control)
        self.session.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                         "click", "1")
        time.sleep(0.3)  # let the window handle the click before the next step

    def type_into_box(self, text, delay_ms=30):
        self.click(MEMO1)
        self.session.run("xdotool", "windowfocus", "--sync", str(self.id))
        self.session.run("xdotool", "type", "--delay", str(delay_ms), text)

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
        self.session.screenshot("context-menu")
        self.keys("Up", "Return")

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
        self.click(MEMO1)
        self.session.run("xdotool", "key", "ctrl+a", "ctrl+c")
        seen = None
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and not (seen is not None and holds(seen)):
            time.sleep(0.2)
            seen = self.clipboard()
        if seen is None or not holds(seen):
            raise TestFailed(f"the box holds {seen!r}, expected {what}")
        print(f"box holds {seen!r}", flush=True)

    def send_close_command(self):
        """What a window manager sends for the title bar's close button."""
        x = self.session.x
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        x.flush()

    def drop_file(self, path, control):
        x, y = self.centre(control)
        source = FileDragSource(self.session.display_name)
        try:
            source.drop_file(self.id, path, x, y, timeout=WAIT_SECONDS)
        except DropFailed as failure:
            raise TestFailed(f"dropping {Path(path).name}: {failure}") from None
        finally:
            source.close()
        time.sleep(0.3)

    def exit_code(self):
        try:
            return self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise TestFailed("the program did not end") from None

    def output(self):
        """What the program printed, once it has ended (capture=True)."""
        out, err = self.process.communicate(timeout=WAIT_SECONDS)
        return (out or b"") + (err or b"")

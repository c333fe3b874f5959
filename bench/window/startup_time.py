#!/usr/bin/python3
"""Times programs from launch to their first window mapped on the X server in
DISPLAY, and to the first drawing into that window (the window shown with its
content), in turns, so that each sees the same machine load; prints the
median and spread of each and the ratio of each to the first.

Usage: startup_time.py RUNS PROGRAM [PROGRAM...]
(Debian's python3, which python3-xlib serves.)
"""
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, display as xdisplay
from Xlib.ext import damage

TIMEOUT = 30.0


class Watcher:
    """Follows top-level windows as they are created, mapped and drawn."""

    def __init__(self):
        self.x = xdisplay.Display()
        self.x.damage_query_version()
        self.damage_event = (self.x.query_extension("DAMAGE").first_event
                             + damage.DamageNotifyCode)
        self.x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.watched = set()

    def drop_pending(self):
        while self.x.pending_events():
            self.x.next_event()
        self.watched.clear()

    def watch_drawing(self, window):
        # Only windows that can be drawn into take a damage object.
        if window.get_attributes().win_class == X.InputOutput:
            window.damage_create(damage.DamageReportNonEmpty)
            self.watched.add(window.id)

    def wait(self):
        """Seconds (perf_counter) at which a window was mapped and first drawn."""
        mapped = drawn = None
        deadline = time.monotonic() + TIMEOUT
        while drawn is None and time.monotonic() < deadline:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == X.CreateNotify and not event.override:
                    try:
                        self.watch_drawing(event.window)
                    except Exception:  # the window is already gone
                        pass
                elif event.type == X.MapNotify and not event.override and mapped is None:
                    mapped = time.perf_counter()
                elif (event.type == self.damage_event and mapped is not None
                      and event.drawable.id in self.watched):
                    drawn = time.perf_counter()
                    break
            if drawn is None:
                select.select([self.x.fileno()], [], [], 0.05)
        if drawn is None:
            raise TimeoutError("no window was mapped and drawn")
        return mapped, drawn


def time_start(watcher, program):
    """Seconds from launch to the program's window mapped, and to it drawn."""
    watcher.drop_pending()  # what earlier runs left
    start = time.perf_counter()
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped, drawn = watcher.wait()
        return mapped - start, drawn - start
    finally:
        process.kill()
        process.wait()


def report(label, times, base):
    median = statistics.median(times)
    return "%s median %7.1f ms  min %7.1f ms  max %7.1f ms  ratio %.2f" % (
        label, median * 1e3, min(times) * 1e3, max(times) * 1e3, median / base)


def main():
    runs = int(sys.argv[1])
    programs = sys.argv[2:]
    watcher = Watcher()
    for program in programs:  # warm the page cache and the font cache
        time_start(watcher, program)
    mapped = {program: [] for program in programs}
    drawn = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            to_map, to_draw = time_start(watcher, program)
            mapped[program].append(to_map)
            drawn[program].append(to_draw)
            time.sleep(0.1)
    for what, times in (("mapped", mapped), ("drawn ", drawn)):
        base = statistics.median(times[programs[0]])
        for program in programs:
            print(report("%-20s %s" % (os.path.basename(program), what), times[program], base))


if __name__ == "__main__":
    main()

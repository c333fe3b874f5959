#!/usr/bin/python3
"""Times programs from launch to their first window mapped on the X server in
DISPLAY, in turns, so that each sees the same machine load; prints the median
and spread of each and the ratio of each to the first.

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

TIMEOUT = 30.0


def wait_for_map(x):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        while x.pending_events():
            event = x.next_event()
            if event.type == X.MapNotify and not event.override:
                return time.perf_counter()
        select.select([x.fileno()], [], [], 0.05)
    raise TimeoutError("no window was mapped")


def time_start(x, program):
    """Seconds from launch to the program's window mapped."""
    while x.pending_events():  # drop what earlier runs left
        x.next_event()
    start = time.perf_counter()
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return wait_for_map(x) - start
    finally:
        process.kill()
        process.wait()


def main():
    runs = int(sys.argv[1])
    programs = sys.argv[2:]
    x = xdisplay.Display()
    x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    x.sync()
    for program in programs:  # warm the page cache and the font cache
        time_start(x, program)
    times = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            times[program].append(time_start(x, program))
            time.sleep(0.1)
    base = statistics.median(times[programs[0]])
    for program in programs:
        median = statistics.median(times[program])
        print("%-28s median %7.1f ms  min %7.1f ms  max %7.1f ms  ratio %.2f" % (
            os.path.basename(program), median * 1e3, min(times[program]) * 1e3,
            max(times[program]) * 1e3, median / base))


if __name__ == "__main__":
    main()

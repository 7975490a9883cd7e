"""Measures the running program under Xvfb: the time from launch to the first picture on screen,
and its CPU share and peak resident memory over 10 s of ticking.

usage: python3 bench/measure_window.py build/zarn [seconds]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Display  # noqa: E402

BLUE = (0, 0, 255)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    display = Display()
    try:
        start = time.monotonic()
        p = display.launch(program)
        p.find_window()
        # The first picture: the outline's rightmost point turns blue.
        while True:
            x, y, w, h = p.geometry()
            shot = display.screenshot(p.window)
            if shot.pixel(w // 2 + 180, h // 2) == BLUE:
                break
        first_picture = time.monotonic() - start
        time.sleep(1.0)
        c0, t0 = cpu_seconds(p.process.pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(p.process.pid), time.monotonic()
        print(f"launch to first picture: {first_picture * 1000:.0f} ms (upper bound: screenshots take time)")
        print(f"CPU over {t1 - t0:.1f} s of ticking: {100 * (c1 - c0) / (t1 - t0):.2f} % of one core")
        print(f"peak resident memory: {peak_rss_kib(p.process.pid) / 1024:.1f} MiB")
        p.stop()
    finally:
        display.close()


if __name__ == "__main__":
    main()

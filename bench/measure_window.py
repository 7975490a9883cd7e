"""Measures the running program under Xvfb: the time from launch to the first picture on screen,
its CPU per tick and share of a core over some seconds of ticking, the X server's CPU over the same
seconds less what it spends idle, and the program's peak resident memory.

usage: python3 bench/measure_window.py build/zarn [seconds] [--depth 24] [--syscalls]

The program may be given with its arguments, as one word: "build/bench/zarn_tick_floor nothing".

--depth is the X server's colour depth (8, 15, 16, 24, 30): Xvfb's screen 0 is 1280x1024 at it.
--syscalls then counts the program's system calls over as many seconds more (strace -c, which
slows the program: only the counts are worth reading).
"""

import argparse
import os
import shlex
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Display  # noqa: E402

TICK_MS = 50


def is_blue(rgb):
    # Within what a 15 or 16-bit screen and its screenshot make of pure blue.
    r, g, b = rgb
    return b >= 240 and r <= 16 and g <= 16


def cpu_seconds(pid):
    """Time the process has spent on a CPU, to the nanosecond (utime + stime in /proc/PID/stat
    count 10 ms clock ticks: too coarse for a program that runs 0.5 ms every 50 ms)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def cpu_over(pids, seconds):
    """CPU seconds of each process over the same wall-clock window, and the window's length."""
    c0, t0 = [cpu_seconds(p) for p in pids], time.monotonic()
    time.sleep(seconds)
    c1, t1 = [cpu_seconds(p) for p in pids], time.monotonic()
    return [b - a for a, b in zip(c0, c1)], t1 - t0


def count_syscalls(pid, seconds):
    """The program's system calls per tick over `seconds`, and the most frequent ones."""
    tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    report = tracer.communicate(timeout=30)[1]
    ticks = seconds * 1000 / TICK_MS
    calls = {}
    for line in report.splitlines():
        fields = line.split()
        # % time, seconds, usecs/call, calls, [errors,] syscall
        if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
            calls[fields[-1]] = int(fields[3])
    total = sum(calls.values())
    top = ", ".join(f"{name} {n / ticks:.2f}" for name, n in sorted(calls.items(), key=lambda c: -c[1])[:6])
    print(f"system calls: {total / ticks:.2f} per tick ({top})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("seconds", nargs="?", type=float, default=10.0)
    parser.add_argument("--depth", type=int, default=24)
    parser.add_argument("--syscalls", action="store_true")
    args = parser.parse_args()
    program, *program_args = shlex.split(args.program)
    program = os.path.abspath(program)
    display = Display(screens=((1280, 1024, args.depth),))
    try:
        xvfb = display.xvfb.pid
        (idle,), idle_span = cpu_over([xvfb], min(args.seconds, 5.0))
        idle_rate = idle / idle_span
        start = time.monotonic()
        p = display.launch(program, *program_args)
        p.find_window()
        # The first picture: the outline's rightmost point turns blue.
        while True:
            x, y, w, h = p.geometry()
            shot = display.screenshot(p.window)
            if is_blue(shot.pixel(w // 2 + 180, h // 2)):
                break
            if time.monotonic() - start > 20:
                raise AssertionError("no globe on the screen after 20 s")
        first_picture = time.monotonic() - start
        time.sleep(1.0)
        (ours, server), span = cpu_over([p.process.pid, xvfb], args.seconds)
        ticks = span * 1000 / TICK_MS
        server_ours = max(server - idle_rate * span, 0.0)
        print(f"depth {args.depth}, {span:.1f} s of ticking ({ticks:.0f} ticks of {TICK_MS} ms)")
        print(f"launch to first picture: {first_picture * 1000:.0f} ms (upper bound: screenshots take time)")
        print(f"program: {100 * ours / span:.2f} % of one core, {1e6 * ours / ticks:.0f} us of CPU per tick")
        print(f"X server for our updates: {100 * server_ours / span:.2f} % of one core, "
              f"{1e6 * server_ours / ticks:.0f} us per tick (idle {100 * idle_rate:.2f} % subtracted)")
        print(f"peak resident memory: {peak_rss_kib(p.process.pid) / 1024:.1f} MiB")
        if args.syscalls:
            count_syscalls(p.process.pid, args.seconds)
        p.stop()
    finally:
        display.close()


if __name__ == "__main__":
    main()

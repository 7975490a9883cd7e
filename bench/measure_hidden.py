"""Measures what the running program and the X server spend while the window is shown and while
openbox keeps it minimised: CPU per tick of each, over the same seconds, under Xvfb.

usage: python3 bench/measure_hidden.py build/zarn [seconds] [--depth 24]

The X server's figure is its whole CPU over the window less what it spends with no client ticking
(measured first, with the window manager alone).
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from measure_window import TICK_MS, cpu_over  # noqa: E402
from xsession import Display  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("seconds", type=float, nargs="?", default=10.0)
    parser.add_argument("--depth", type=int, default=24)
    args = parser.parse_args()
    ticks = args.seconds * 1000 / TICK_MS
    display = Display(window_manager=True, screens=((1280, 1024, args.depth),))
    try:
        (idle,), _ = cpu_over([display.xvfb.pid], args.seconds)
        p = display.launch(os.path.abspath(args.program))
        p.find_window()
        time.sleep(1)
        pids = [p.process.pid, display.xvfb.pid]
        (shown, server_shown), _ = cpu_over(pids, args.seconds)
        display.run("xdotool", "windowminimize", "--sync", p.window, check=True)
        time.sleep(1)
        state = p.prop("WM_STATE")
        (hidden, server_hidden), _ = cpu_over(pids, args.seconds)
        p.stop()
    finally:
        display.close()
    print(f"depth {args.depth}, {args.seconds:g} s each; window manager's state when minimised: "
          f"{' '.join(state.split())}")
    for what, program, server in (("shown", shown, server_shown), ("minimised", hidden, server_hidden)):
        print(f"{what}: program {program / ticks * 1e6:.0f} us of CPU per tick, X server "
              f"{max(0.0, server - idle) / ticks * 1e6:.1f} us per tick beyond its idle")


if __name__ == "__main__":
    main()

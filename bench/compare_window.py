"""Compares two builds of the program under Xvfb in alternating runs of bench/measure_window.py, so
that both meet the same load of the machine: the medians and ranges of the program's and the X
server's CPU per tick, the time to the first picture and the peak resident memory.

usage: python3 bench/compare_window.py OLD NEW [--rounds 5] [--seconds 8] [--depth 24]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

MEASURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "measure_window.py")
FIGURES = {
    "program us/tick": r"program: .*?, (\d+) us of CPU per tick",
    "X server us/tick": r"X server for our updates: .*?, (\d+) us per tick",
    "first picture ms": r"launch to first picture: (\d+) ms",
    "peak RSS MiB": r"peak resident memory: ([\d.]+) MiB",
}


def measure(program, seconds, depth):
    out = subprocess.run([sys.executable, MEASURE, program, str(seconds), "--depth", str(depth)],
                         check=True, capture_output=True, text=True).stdout
    return {name: float(re.search(pattern, out).group(1)) for name, pattern in FIGURES.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--depth", type=int, default=24)
    args = parser.parse_args()
    runs = {args.old: [], args.new: []}
    for _ in range(args.rounds):
        for program in (args.old, args.new):
            runs[program].append(measure(program, args.seconds, args.depth))
    print(f"depth {args.depth}, {args.rounds} alternating runs of {args.seconds:g} s each: median [min-max]")
    for name in FIGURES:
        cells = []
        for program in (args.old, args.new):
            values = [r[name] for r in runs[program]]
            cells.append(f"{statistics.median(values):g} [{min(values):g}-{max(values):g}]")
        ratio = statistics.median(r[name] for r in runs[args.new]) / max(
            statistics.median(r[name] for r in runs[args.old]), 1e-9)
        print(f"  {name:18} old {cells[0]:24} new {cells[1]:24} new/old {ratio:.2f}")


if __name__ == "__main__":
    main()

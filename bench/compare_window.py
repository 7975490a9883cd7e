"""Compares builds of the program under Xvfb in alternating runs of bench/measure_window.py, so
that all meet the same load of the machine: the medians and ranges of the program's and the X
server's CPU per tick, the time to the first picture and the peak resident memory, each against
the first program's.

usage: python3 bench/compare_window.py OLD NEW [MORE...] [--rounds 5] [--seconds 8] [--depth 24]

A program may be given with its arguments, as one word: "build/bench/zarn_tick_floor nothing".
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
    parser.add_argument("programs", nargs="+", metavar="PROGRAM")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--depth", type=int, default=24)
    args = parser.parse_args()
    if len(args.programs) < 2:
        parser.error("give two programs or more")
    runs = [[] for _ in args.programs]
    for _ in range(args.rounds):
        for program, program_runs in zip(args.programs, runs):
            program_runs.append(measure(program, args.seconds, args.depth))
    print(f"depth {args.depth}, {args.rounds} alternating runs of {args.seconds:g} s each: median [min-max], "
          "and the median against the first program's")
    for name in FIGURES:
        print(f"  {name}")
        first = statistics.median(r[name] for r in runs[0])
        for program, program_runs in zip(args.programs, runs):
            values = [r[name] for r in program_runs]
            median = statistics.median(values)
            print(f"    {median:8g} [{min(values):g}-{max(values):g}]  {median / max(first, 1e-9):5.2f}  {program}")


if __name__ == "__main__":
    main()

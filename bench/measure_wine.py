"""Measures zarn.exe under wine beside the Linux program, in one run on one virtual X server each:
CPU per tick of the program, of the wine server (which every wait and message of a wine program
goes through, so its CPU is the program's too) and of the X server (less its idle rate).

usage: python3 bench/measure_wine.py build-windows/zarn.exe build/zarn [seconds]

WINEPREFIX names the prefix (it should have no other program running: its wine server is counted).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Display  # noqa: E402
from measure_window import TICK_MS, cpu_over, cpu_seconds, peak_rss_kib  # noqa: E402


def wineserver_pid(env):
    """The wine server of the prefix: the newest wineserver process with that WINEPREFIX."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"wineserver" not in f.read().split(b"\0")[0]:
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if b"WINEPREFIX=" + env["WINEPREFIX"].encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return max(found) if found else None


def measure(display, command, seconds, env_extra=None):
    if env_extra:
        display.env.update(env_extra)
    xvfb = display.xvfb.pid
    (idle,), idle_span = cpu_over([xvfb], 3.0)
    p = display.launch(*command)
    p.find_window(seconds=30)
    time.sleep(3.0)
    pids = [p.process.pid, xvfb]
    server = wineserver_pid(display.env) if env_extra else None
    if server:
        pids.append(server)
    cpu, span = cpu_over(pids, seconds)
    ticks = span * 1000 / TICK_MS
    rss = peak_rss_kib(p.process.pid) / 1024
    p.key("Escape")
    status = p.wait_exit(10)
    p.stop()
    result = {"program": cpu[0], "x": max(cpu[1] - idle / idle_span * span, 0.0), "ticks": ticks, "span": span,
              "rss": rss, "status": status}
    if server:
        result["wineserver"] = cpu[2]
    return result


def main():
    exe, native = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    wine_env = {"WINEDEBUG": "-all", "WINEPREFIX": os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))}
    rows = []
    for name, command, extra in (("Linux zarn", [native], None), ("zarn.exe under wine", ["wine", exe], wine_env)):
        display = Display()
        try:
            rows.append((name, measure(display, command, seconds, extra)))
        finally:
            display.close()
            if extra:
                subprocess.run(["wineserver", "-w"], env=dict(os.environ, **extra), timeout=60)
    for name, r in rows:
        per_tick = lambda s: 1e6 * s / r["ticks"]  # noqa: E731
        line = (f"{name}: {r['span']:.1f} s, {r['ticks']:.0f} ticks; program {per_tick(r['program']):.0f} us/tick "
                f"({100 * r['program'] / r['span']:.2f} % of a core)")
        if "wineserver" in r:
            line += f", wine server {per_tick(r['wineserver']):.0f} us/tick"
        line += f", X server {per_tick(r['x']):.0f} us/tick; peak RSS {r['rss']:.1f} MiB; exit {r['status']}"
        print(line)


if __name__ == "__main__":
    main()

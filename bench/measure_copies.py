"""Measures what the running program asks the X server to copy a tick: the requests it sends and the
pixels the server copies for them (puts and compositions, clipped as the requests' clip lists
say), read from the bytes the program writes to its connection (strace), beside the pixels that
change from tick to tick (the exported frames).

usage: python3 bench/measure_copies.py build/zarn build/tools/zarn-frames [seconds] [--depth 24]

A tick is counted by the fence the program fills after each frame that reads shared memory; where
the program fills none, by the program's clock (seconds / 50 ms).
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Display, Picture  # noqa: E402

TICK_MS = 50
SET_CLIP_RECTANGLES, POLY_FILL_RECTANGLE, PUT_IMAGE = 59, 70, 72
SHM_PUT_IMAGE = 3
RENDER_SET_PICTURE_CLIP_RECTANGLES, RENDER_COMPOSITE = 6, 8


def extension_opcodes(display):
    """The major opcodes of MIT-SHM and RENDER on the display."""
    out = display.run("xdpyinfo", "-queryExtensions")
    found = dict(re.findall(r"^\s+(MIT-SHM|RENDER)\s+\(opcode: (\d+)", out, re.M))
    return int(found.get("MIT-SHM", -1)), int(found.get("RENDER", -1))


def written_bytes(trace):
    """What the program wrote to its X connection, in order, from an strace -xx log."""
    data = bytearray()
    fd = None
    for line in trace.splitlines():
        m = re.match(r"(?:\d+\s+)?(writev|sendmsg|write)\((\d+), (.*) = (\d+)$", line)
        if not m:
            continue
        call, this_fd, args, written = m.group(1), int(m.group(2)), m.group(3), int(m.group(4))
        if fd is None and call in ("writev", "sendmsg"):
            fd = this_fd  # xcb writes with writev, or sendmsg when it passes descriptors
        if this_fd != fd:
            continue
        pieces = re.findall(r'"((?:\\x[0-9a-f]{2})*)"', args)
        chunk = b"".join(bytes.fromhex(p.replace("\\x", "")) for p in pieces)
        data += chunk[:written]  # a short write: the rest comes again in the next call
    return bytes(data)


def overlap(rect, box):
    x, y, w, h = rect
    bx, by, bw, bh = box
    return max(0, min(x + w, bx + bw) - max(x, bx)) * max(0, min(y + h, by + bh) - max(y, by))


def rects_of(data, at):
    return [struct.unpack_from("<hhHH", data, k) for k in range(at, len(data) - 7, 8)]


def count(data, shm, render):
    """(requests, pixels copied, fence fills, puts through the connection) in the written bytes."""
    clips = {}  # a GC's or a picture's clip list, in its drawable's coordinates
    requests = copied = fences = plain = 0
    at = 0
    while at + 4 <= len(data):
        opcode, minor, units = data[at], data[at + 1], struct.unpack_from("<H", data, at + 2)[0]
        header = 4
        if units == 0:  # BIG-REQUESTS
            units = struct.unpack_from("<I", data, at + 4)[0]
            header = 8
        size = units * 4
        if size < header or at + size > len(data):
            break
        body = data[at + header:at + size]
        requests += 1
        if opcode == SET_CLIP_RECTANGLES:
            gc, ox, oy = struct.unpack_from("<Ihh", body, 0)
            clips[("gc", gc)] = [(x + ox, y + oy, w, h) for x, y, w, h in rects_of(body, 8)]
        elif opcode == POLY_FILL_RECTANGLE:
            if rects_of(body, 8) == [(0, 0, 1, 1)]:
                fences += 1
        elif opcode == PUT_IMAGE:
            w, h = struct.unpack_from("<HH", body, 8)
            plain += w * h
        elif opcode == shm and minor == SHM_PUT_IMAGE:
            _, gc, _, _, _, _, w, h, x, y = struct.unpack_from("<IIHHHHHHhh", body, 0)
            clip = clips.get(("gc", gc))
            copied += sum(overlap(r, (x, y, w, h)) for r in clip) if clip else w * h
        elif opcode == render and minor == RENDER_SET_PICTURE_CLIP_RECTANGLES:
            picture, ox, oy = struct.unpack_from("<Ihh", body, 0)
            clips[("picture", picture)] = [(x + ox, y + oy, w, h) for x, y, w, h in rects_of(body, 8)]
        elif opcode == render and minor == RENDER_COMPOSITE:
            _, _, _, dst, _, _, _, _, x, y, w, h = struct.unpack_from("<BxxxIIIhhhhhhHH", body, 0)
            clip = clips.get(("picture", dst))
            copied += sum(overlap(r, (x, y, w, h)) for r in clip) if clip else w * h
        at += size
    # A fence fill may be a frame's own one-pixel fill: only the fence's count for the ticks.
    return requests, copied, fences, plain


def changed_per_tick(frames_program, ticks):
    """The mean number of pixels that differ between consecutive exported frames."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([frames_program, "--save-each", os.path.join(d, "%03d.png"), "--ticks", str(ticks)],
                       check=True, timeout=600)
        previous, total = None, 0
        for n in range(1, ticks + 1):
            rgb = Picture.from_png(os.path.join(d, "%03d.png" % n)).rgb
            if previous is not None:
                total += sum(1 for k in range(0, len(rgb), 3) if rgb[k:k + 3] != previous[k:k + 3])
            previous = rgb
    return total / (ticks - 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("frames")
    parser.add_argument("seconds", nargs="?", type=float, default=5.0)
    parser.add_argument("--depth", type=int, default=24)
    parser.add_argument("--changed-ticks", type=int, default=60, help="exported frames to count changes over")
    args = parser.parse_args()
    display = Display(screens=((1280, 1024, args.depth),))
    try:
        shm, render = extension_opcodes(display)
        p = display.launch(os.path.abspath(args.program))
        p.find_window()
        time.sleep(1.5)
        with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
            tracer = subprocess.Popen(["strace", "-p", str(p.process.pid), "-e", "trace=writev,sendmsg,write", "-xx",
                                       "-s", str(1 << 24), "-o", log.name], stderr=subprocess.DEVNULL)
            time.sleep(args.seconds)
            tracer.send_signal(signal.SIGINT)
            tracer.wait(30)
            data = written_bytes(log.read())
        p.stop()
    finally:
        display.close()
    requests, copied, fences, plain = count(data, shm, render)
    ticks = fences or args.seconds * 1000 / TICK_MS
    print(f"depth {args.depth}: {ticks:.0f} ticks ({'fence fills' if fences else 'by the clock'})")
    print(f"requests a tick: {requests / ticks:.1f}")
    print(f"pixels the server copies from shared memory a tick: {copied / ticks:.0f}")
    if plain:
        print(f"pixels put through the connection a tick: {plain / ticks:.0f}")
    changed = changed_per_tick(args.frames, args.changed_ticks)
    print(f"pixels that change a tick (exported frames 1-{args.changed_ticks}): {changed:.0f}")
    print(f"copied / changed: {(copied + plain) / ticks / changed:.2f}")


if __name__ == "__main__":
    main()

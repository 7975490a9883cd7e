#!/usr/bin/env python3
"""Packs the icon's PNG files into one Windows .ico, the entries in the order given.

    make_ico.py OUT.ico IN.png...

Each PNG goes in as it is (an .ico entry may hold a whole PNG file; Windows reads them at every
size since Vista), so the Windows icon is pixel for pixel the one the Linux desktop shows. The
directory entry takes the width, height and bits per pixel from the PNG's header; a side of 256
is written as 0, as the format says."""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bits per pixel of the PNG colour types an icon can use, at 8 bits per sample.
BITS_PER_PIXEL = {2: 24, 6: 32}


def png_header(data, name):
    """(width, height, bits per pixel) from a PNG's IHDR chunk."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError(f"{name}: not a PNG file")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or colour not in BITS_PER_PIXEL:
        raise ValueError(f"{name}: an icon entry needs 8-bit RGB or RGBA, not depth {depth} colour type {colour}")
    if width != height or not 1 <= width <= 256:
        raise ValueError(f"{name}: an icon entry is square, 1 to 256 pixels, not {width} x {height}")
    return width, height, BITS_PER_PIXEL[colour]


def pack_ico(images):
    """The .ico file holding the given (name, PNG bytes) entries."""
    if not images:
        raise ValueError("an icon needs at least one image")
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 (icon), count
    entries, offset = [], len(header) + 16 * len(images)
    for name, data in images:
        width, height, bits = png_header(data, name)
        # width, height (0 means 256), colours in a palette (none), reserved, planes, bits per
        # pixel, size of the image, its offset from the start of the file
        entries.append(struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bits, len(data), offset))
        offset += len(data)
    return header + b"".join(entries) + b"".join(data for _, data in images)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: make_ico.py OUT.ico IN.png...\n")
        return 2
    try:
        images = []
        for name in argv[2:]:
            with open(name, "rb") as f:
                images.append((name, f.read()))
        ico = pack_ico(images)
    except (OSError, ValueError) as e:
        sys.stderr.write(f"make_ico.py: {e}\n")
        return 1
    with open(argv[1], "wb") as f:
        f.write(ico)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Draws the program's icon, qx250vt.svg and a 64x64 qx250vt.png, from one list of shapes:
two tester ports under four priority bars, the highest green. Run it after changing a shape."""
import struct
import sys
import zlib

SIZE = 64
# (kind, x, y, w, h, radius, rgb)
SHAPES = [
    ("rect", 2, 2, 60, 60, 12, (0x1F, 0x3A, 0x5F)),
    ("rect", 13, 36, 6, 8, 1, (0xC8, 0x5A, 0x3C)),
    ("rect", 23, 28, 6, 16, 1, (0xD9, 0x9A, 0x2B)),
    ("rect", 33, 20, 6, 24, 1, (0x8F, 0xC1, 0x3E)),
    ("rect", 43, 12, 6, 32, 1, (0x3C, 0xC8, 0x6E)),
    ("rect", 8, 48, 16, 9, 2, (0xEE, 0xF2, 0xF6)),
    ("rect", 40, 48, 16, 9, 2, (0xEE, 0xF2, 0xF6)),
    ("rect", 12, 51, 8, 4, 0, (0x1F, 0x3A, 0x5F)),
    ("rect", 44, 51, 8, 4, 0, (0x1F, 0x3A, 0x5F)),
    ("rect", 24, 51, 16, 2, 0, (0xEE, 0xF2, 0xF6)),
]


def svg():
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
           f'viewBox="0 0 {SIZE} {SIZE}">']
    for _, x, y, w, h, r, (cr, cg, cb) in SHAPES:
        out.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" '
                   f'fill="#{cr:02x}{cg:02x}{cb:02x}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def inside(px, py, x, y, w, h, r):
    if not (x <= px < x + w and y <= py < y + h):
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def png():
    sub = 4  # samples per pixel side
    rows = []
    for j in range(SIZE):
        row = bytearray([0])
        for i in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(sub):
                for si in range(sub):
                    px, py = i + (si + 0.5) / sub, j + (sj + 0.5) / sub
                    colour = None
                    for _, x, y, w, h, r, rgb in SHAPES:
                        if inside(px, py, x, y, w, h, r):
                            colour = rgb
                    if colour:
                        for k in range(3):
                            acc[k] += colour[k]
                        acc[3] += 1
            n = acc[3]
            if n:
                row += bytes([round(acc[0] / n), round(acc[1] / n), round(acc[2] / n),
                              round(255 * n / (sub * sub))])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(f"{folder}/qx250vt.svg", "w") as f:
        f.write(svg())
    with open(f"{folder}/qx250vt.png", "wb") as f:
        f.write(png())

#!/usr/bin/env python3
"""Draws the program icon, a red pencil lying diagonally, as 16-colour XPM images for the window
and as PNG images of the same pixels for the desktop's icon theme.

The pencil runs from its point at the bottom left to its eraser at the top right. Every colour is
one of the 16 standard VGA colours. Run from the repository root to rewrite ui/resources/ and
packaging/icons/.
"""
import math
import struct
import zlib

COLOURS = {
    " ": "None",
    "k": "#000000",  # outline and graphite
    "m": "#800000",  # shaded side of the body
    "r": "#FF0000",  # body
    "y": "#FFFF00",  # lit side of the sharpened wood
    "o": "#808000",  # shaded wood
    "s": "#C0C0C0",  # metal band
    "g": "#808080",  # shaded band
    "p": "#FF00FF",  # eraser
}


def pencil(size):
    scale = size / 32.0
    half_width = 3.6 * scale
    tip, band, eraser, end = 8.0 * scale, 31.0 * scale, 35.0 * scale, 39.0 * scale
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # u runs along the pencil from its point, v across it.
            px, py = x + 0.5, size - (y + 0.5)
            u = (px + py) / math.sqrt(2) - 2.0 * scale
            v = (py - px) / math.sqrt(2)
            if u < 0 or u > end:
                row.append(" ")
                continue
            width = half_width * min(1.0, u / tip) if u < tip else half_width
            if abs(v) > width:
                row.append(" ")
                continue
            edge = abs(v) > width - 0.9
            if u < tip * 0.35:
                c = "k"
            elif u < tip:
                c = "o" if v < 0 else "y"
            elif u < band:
                c = "m" if v < -half_width / 3 else "r"
            elif u < eraser:
                c = "g" if v < 0 else "s"
            else:
                c = "p"
            if edge and u >= tip * 0.35:
                c = "k"
            row.append(c)
        rows.append("".join(row))
    return rows


def xpm(name, size):
    rows = pencil(size)
    used = sorted({c for row in rows for c in row})
    lines = [
        "/* XPM */",
        f"static const char *{name}[] = {{",
        f'"{size} {size} {len(used)} 1",',
    ]
    lines += [f'"{c} c {COLOURS[c]}",' for c in used]
    lines += [f'"{row}",' for row in rows]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    return "\n".join(lines) + "\n"


def png(size):
    rows = pencil(size)
    raw = b""
    for row in rows:
        raw += b"\0"
        for c in row:
            if COLOURS[c] == "None":
                raw += bytes(4)
            else:
                raw += bytes.fromhex(COLOURS[c][1:]) + b"\xff"

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    for size in (16, 32):
        with open(f"ui/resources/pencil-{size}.xpm", "w") as out:
            out.write(xpm(f"pencil_{size}", size))
        with open(f"packaging/icons/pencil-{size}.png", "wb") as out:
            out.write(png(size))

#!/usr/bin/env python3
"""The window's icon, and what opening the window loads: under Xvfb, once the main window's
first frame is on screen, no image-format plug-in may be mapped into the program nor even looked
for (Qt's plug-in log), Qt's pool of painting threads must not have been started, and the icon
the window hands X (_NET_WM_ICON, 16 and 32 pixels) must be the packaged pencil, pixel for pixel,
as the PNGs and the XPM drawings give it.

Usage: icon_test.py PROGRAM ICON_FOLDER XPM_FOLDER

ICON_FOLDER holds pencil-16.png and pencil-32.png, XPM_FOLDER pencil-16.xpm and pencil-32.xpm.
Exits 77 (skipped) only where no X server can be started.
"""
import os
import re
import struct
import subprocess
import sys
import zlib

import processes
from e2e_test import (Failure, Screen, expect, main_window, own_display, program_folder,
                      runs_as_a_test, wait_for)

SIZES = (16, 32)


def png_pixels(path):
    """The ARGB words of an 8-bit RGBA, non-interlaced PNG, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise Failure(f"{path}: only 8-bit RGBA without interlace is read here")
    raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytes(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prior = line
    return [(px[3] << 24) | (px[0] << 16) | (px[1] << 8) | px[2]
            for row in rows for px in struct.iter_unpack("4B", row)]


def xpm_pixels(path):
    """The ARGB words of an XPM drawing whose colours are #RRGGBB or None."""
    with open(path) as f:
        strings = re.findall(r'"([^"]*)"', f.read())
    width, height, count, chars = map(int, strings[0].split())
    colours = {}
    for line in strings[1:1 + count]:
        key, value = line[:chars], line[chars:].split()[-1]
        colours[key] = 0 if value.lower() == "none" else 0xFF000000 | int(value.lstrip("#"), 16)
    rows = strings[1 + count:1 + count + height]
    return [colours[row[x:x + chars]] for row in rows for x in range(0, width * chars, chars)]


def window_icons(screen, window):
    """{size: ARGB words} from the window's _NET_WM_ICON, read as plain cardinals."""
    text = screen.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                      "_NET_WM_ICON")
    words = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])] if "=" in text else []
    icons = {}
    while len(words) >= 2:
        width, height = words[:2]
        icons[(width, height)] = words[2:2 + width * height]
        words = words[2 + width * height:]
    return icons


def same_pixels(got, want):
    """Equal where the drawing is opaque; fully transparent where it is transparent."""
    return len(got) == len(want) and all(
        (g >> 24) == 0 if (w >> 24) == 0 else g == w for g, w in zip(got, want))


def painted(screen, window):
    """True once the window holds more than one colour: its first frame has been drawn."""
    image = screen.grab(window)
    colours = {image.rgb(x, y) for x in range(0, image.width, 7) for y in range(0, image.height, 7)}
    return len(colours) > 1


def thread_name(pid, task):
    try:
        with open(f"/proc/{pid}/task/{task}/comm") as f:
            return f.read().strip()
    except FileNotFoundError:  # the thread has ended meanwhile
        return ""


def run(program, icon_folder, xpm_folder, work, display):
    screen = Screen(display)
    for size in SIZES:
        png = png_pixels(os.path.join(icon_folder, f"pencil-{size}.png"))
        xpm = xpm_pixels(os.path.join(xpm_folder, f"pencil-{size}.xpm"))
        expect(len(png) == size * size and same_pixels(png, xpm),
               f"the packaged {size}-pixel PNG and the XPM drawing agree")

    folder = program_folder(program, work)
    env = dict(screen.env, QT_QPA_PLATFORM="xcb", QT_DEBUG_PLUGINS="1", HOME=work,
               XDG_RUNTIME_DIR=work)
    env.pop("QT_PLUGIN_PATH", None)
    log = open(os.path.join(work, "log"), "w+b")
    started = processes.start([os.path.join(folder, "kolvane")], env=env, cwd=work,
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        window = main_window(screen, started, log)
        wait_for(lambda: painted(screen, window), "the main window's first frame")
        with open(f"/proc/{started.pid}/maps") as f:
            mapped = sorted({line.split()[-1] for line in f if "/imageformats/" in line})
        expect(not mapped, f"no image-format plug-in is loaded to open the window ({mapped})")
        log.seek(0)
        looked = [line for line in log.read().decode(errors="replace").splitlines()
                  if "imageformats" in line]
        expect(not looked, f"no image-format plug-in is even looked for ({looked[:3]})")
        pooled = [task for task in os.listdir(f"/proc/{started.pid}/task")
                  if thread_name(started.pid, task) == "Thread (pooled)"]
        expect(not pooled, f"no painting thread is started for the first frame ({pooled})")
        icons = window_icons(screen, window)
        for size in SIZES:
            want = png_pixels(os.path.join(icon_folder, f"pencil-{size}.png"))
            expect(same_pixels(icons.get((size, size), []), want),
                   f"the window's {size}-pixel icon is the packaged pencil, pixel for pixel")
    finally:
        processes.end(started)
        log.close()


@runs_as_a_test
def main():
    processes.install()
    program, icon_folder, xpm_folder = (os.path.abspath(a) for a in sys.argv[1:4])
    work = processes.temporary_folder("kolvane-icon-")
    display = own_display()
    run(program, icon_folder, xpm_folder, work, display)
    return 0


if __name__ == "__main__":
    sys.exit(main())

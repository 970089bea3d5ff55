#!/usr/bin/env python3
"""The keyboard focus changes no colour on screen: the program in a real X window under Xvfb,
the focus moved with real Tab keys (xdotool) round every control of the main window and then of
the palette dialog (opened by a double-click on a cell), and at each focus position the screen's
pixels of the colour controls read back (xwd): every pixel inside the outer 2 pixels of a control
is exactly its colour, in the Fusion and Windows styles at scale factors 1, 1.5 and 2.

Usage: focus_colours_test.py PROGRAM [--part controls|cells]

--part controls (the default) checks the offset column (black but for its printed offsets), the
selection display's swatch, the preview (its fill but for its caption) and the 64 swatches;
--part cells checks the 160 cells of the grid, whose captions stand in the top right of a cell and
whose keyboard cursor is a frame of at most 2 pixels at its cell's edge. Each control's result is
printed on a line of its own. Exits 77 (skipped) only where no X server can be started.
"""
import argparse
import math
import os
import shutil
import sys
import tempfile
import time

import processes
from e2e_test import (SKIP, Failure, Screen, expect, known_palette, main_window,
                      program_folder, start_xvfb, wait_for)

STYLES = ("Fusion", "Windows")
SCALES = (1, 1.5, 2)
FRAME = 2  # pixels of a control's edge the focus frame may take
# The whole run ends by itself well before CTest's limit, so that it still ends what it started.
DEADLINE_SECONDS = 270

# A small image: colour bytes 00 to 3F and, every seventh byte, one of no colour (shown black).
ROM = bytes(0x80 if i % 7 == 3 else i % 0x40 for i in range(1000))


class Shot:
    """One window's pixels, read as the raw words of its dump, for quick comparison."""

    def __init__(self, screen, window):
        self.image = screen.grab(window)
        if self.image.bits_per_pixel != 32:
            raise Failure(f"a {self.image.bits_per_pixel}-bit screen; the test reads 32-bit ones")
        self.order = "little" if self.image.byte_order == 0 else "big"

    def word(self, x, y):
        at = y * self.image.bytes_per_line + 4 * x
        return int.from_bytes(self.image.pixels[at:at + 4], self.order) & 0xFFFFFF

    def pack(self, rgb):
        image = self.image

        def place(value, mask):
            return (value << ((mask & -mask).bit_length() - 1)) & mask
        return (place(rgb[0], image.red_mask) | place(rgb[1], image.green_mask)
                | place(rgb[2], image.blue_mask))

    def rgb(self, x, y):
        return self.image.rgb(x, y)


class Area:
    """A control that shows one colour, in the logical pixels of its window's client area:
    `box` = (x, y, w, h); `free` = boxes inside it, in its own pixels, where it prints text."""

    def __init__(self, name, box, colour, free=()):
        self.name, self.box, self.colour, self.free = name, box, tuple(colour), list(free)


class Placement:
    """Maps a window's logical pixels to the pixels of its dump. At a fractional scale a control
    may start half a pixel from where the design puts it: one pixel of slack is allowed then."""

    def __init__(self, left, top, scale):
        self.left, self.top, self.scale = left, top, scale
        self.slack = 0 if float(scale).is_integer() else 1

    def inside(self, box, inset):
        x, y, w, h = box
        s, pad = self.scale, inset * self.scale + (self.slack if inset else 0)
        return (math.ceil(self.left + x * s + pad), math.ceil(self.top + y * s + pad),
                math.floor(self.left + (x + w) * s - pad), math.floor(self.top + (y + h) * s - pad))

    def covers(self, box, px, py):
        """Whether the device pixel (px, py) touches the logical box."""
        x0, y0, x1, y1 = self.inside(box, 0)
        return x0 - 1 <= px <= x1 and y0 - 1 <= py <= y1


def after_tab(screen, window, before):
    """Presses Tab and reads the window once its picture has changed from `before` (the focus
    moving shows somewhere, but a control whose style shows no focus changes nothing: then after
    2 seconds)."""
    screen.keys("Tab")
    deadline = time.monotonic() + 2
    while True:
        shot = Shot(screen, window)
        if shot.image.pixels != before.image.pixels or time.monotonic() > deadline:
            time.sleep(0.05)
            return Shot(screen, window)
        time.sleep(0.02)


def wrong_pixels(shot, place, area, inset=FRAME, free=None):
    """The pixels inside `area`'s frame that are not its colour, outside its text: [(x, y, rgb)]."""
    free = area.free if free is None else free
    x, y, _, _ = area.box
    free_boxes = [(x + fx, y + fy, fw, fh) for fx, fy, fw, fh in free]
    want = shot.pack(area.colour)
    x0, y0, x1, y1 = place.inside(area.box, inset)
    wrong = []
    for py in range(y0, y1):
        for px in range(x0, x1):
            if shot.word(px, py) != want and not any(place.covers(b, px, py) for b in free_boxes):
                wrong.append((px, py, shot.rgb(px, py)))
                if len(wrong) >= 3:
                    return wrong
    return wrong


def ring_differs(shot, place, area):
    """Whether anything in the control's outer frame is not its colour: the focus shows."""
    outer = place.inside(area.box, 0)
    inner = place.inside(area.box, FRAME)
    want = shot.pack(area.colour)
    for py in range(outer[1], outer[3]):
        for px in range(outer[0], outer[2]):
            if inner[0] <= px < inner[2] and inner[1] <= py < inner[3]:
                continue
            if shot.word(px, py) != want:
                return True
    return False


def tab_round(screen, window, steps, check):
    """Tabs `steps` times round the window's focus order, with check(shot, step) at each."""
    shot = Shot(screen, window)
    for step in range(steps):
        shot = after_tab(screen, window, shot)
        check(shot, step)


def check_areas(screen, window, place, areas, steps, results, label):
    """Each area exact at every focus position of a round, and a frame on each at some."""
    framed = set()

    def check(shot, step):
        for area in areas:
            wrong = wrong_pixels(shot, place, area)
            results.record(f"{label}: {area.name}",
                           f"after Tab {step + 1}: {wrong} not {area.colour}" if wrong else None)
            if ring_differs(shot, place, area):
                framed.add(area.name)
    tab_round(screen, window, steps, check)
    missing = [a.name for a in areas if a.name not in framed]
    results.record(f"{label}: a focus frame shows on each of {len(areas)} controls in turn",
                   f"none on {missing}" if missing else None)


class Results:
    """Each control's result over all focus positions, printed one line a control."""

    def __init__(self):
        self.failures = {}
        self.order = []

    def record(self, key, problem):
        if key not in self.failures:
            self.failures[key] = None
            self.order.append(key)
        if problem and self.failures[key] is None:
            self.failures[key] = problem

    def report(self):
        for key in self.order:
            if self.failures[key] is None:
                print(f"ok: {key}: exact at every focus position")
            else:
                print(f"FAIL: {key}: {self.failures[key]}")
        return all(problem is None for problem in self.failures.values())


def cell_areas(palette):
    """The 160 cells of page 0, with the top right of each, its caption's line, left free."""
    areas = []
    for k in range(160):
        byte = ROM[k]
        colour = palette(byte) if byte < 0x40 else (0, 0, 0)
        areas.append(Area(f"cell {k}", (72 + 32 * (k % 16), 8 + 32 * (k // 16), 32, 32), colour,
                          [(16, 0, 16, 16)]))
    return areas


def check_cells(shot, place, areas, results, label):
    """Every cell exact outside its caption; one cell at most (the cursor's) may differ in its
    outer 2 pixels."""
    framed = []
    for area in areas:
        whole = wrong_pixels(shot, place, area, inset=0)
        if not whole:
            results.record(f"{label}: {area.name}", None)
            continue
        inner = wrong_pixels(shot, place, area)
        if inner:
            results.record(f"{label}: {area.name}", f"{inner} not {area.colour}")
        else:
            framed.append(area.name)
            results.record(f"{label}: {area.name}", None)
    results.record(f"{label}: the cursor frame on at most one cell",
                   None if len(framed) <= 1 else f"frames on {framed}")


def run_one(program_dir, rom, style, scale, part, results, log_dir):
    label = f"{style} x{scale}"
    server, display = start_xvfb(2048, 1536)
    if server is None:
        raise Failure("no X server")
    program = None
    try:
        screen = Screen(display)
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", QT_STYLE_OVERRIDE=style,
                   QT_SCALE_FACTOR=str(scale), QT_AUTO_SCREEN_SCALE_FACTOR="0",
                   QT_ENABLE_HIGHDPI_SCALING="1", HOME=log_dir, XDG_RUNTIME_DIR=log_dir)
        env.pop("QT_SCREEN_SCALE_FACTORS", None)
        env.pop("QT_FONT_DPI", None)
        log = tempfile.TemporaryFile()
        program = processes.start([os.path.join(program_dir, "kolvane"), rom], env=env,
                                  stdout=log, stderr=log)
        window = main_window(screen, program, log)
        screen.focus(window)

        pal = known_palette()

        def palette(i):
            return tuple(pal[3 * i:3 * i + 3])

        # The client area starts below the menu bar: the top of the black offset column, once
        # the first page is painted, 8 pixels below it.
        def offset_column_top():
            shot = Shot(screen, window)
            x = round(20 * scale)
            return next((y for y in range(0, round(120 * scale))
                         if shot.rgb(x, y) == (0, 0, 0) and shot.rgb(x, y + round(300 * scale))
                         == (0, 0, 0) and shot.rgb(round(72 * scale) + 4, y + 4) != (0, 0, 0)),
                        None)
        top = wait_for(offset_column_top, f"{label}: the main window with its first page")
        place = Placement(0, top - 8 * scale, scale)

        def at(x, y):
            """A logical point of the main window's client area on the screen."""
            geometry = dict(line.split("=") for line in
                            screen.xdotool("getwindowgeometry", "--shell", window).split())
            return (int(geometry["X"]) + round(x * scale),
                    int(geometry["Y"]) + round(place.top + y * scale))

        # A click on cell 0x1A puts its colour into the selection display.
        selected = 0x1A
        screen.click(*at(72 + 32 * (selected % 16) + 16, 8 + 32 * (selected // 16) + 16))
        main_areas = [Area("offset column", (8, 8, 65, 320), (0, 0, 0),
                           [(0, 32 * r, 62, 20) for r in range(10)]),
                      Area("selected colour", (200, 336, 16, 16), palette(ROM[selected]))]
        wait_for(lambda: not wrong_pixels(Shot(screen, window), place, main_areas[1]),
                 f"{label}: the selection display in the clicked cell's colour", seconds=20)
        cells = cell_areas(palette)

        # Round the main window's focus order: offset column, grid, scroll bar, selection
        # display, Save, and back to the start.
        screen.focus(window)
        if part == "cells":
            tab_round(screen, window, 6, lambda shot, step: check_cells(shot, place, cells,
                                                                        results, label))
            return
        check_areas(screen, window, place, main_areas, 6, results, label)

        # The palette dialog, opened by a double-click on cell 0x25.
        opened = 0x25
        before = screen.visible_windows("^Kolvane$")
        screen.click(*at(72 + 32 * (opened % 16) + 16, 8 + 32 * (opened // 16) + 16), repeat=2)
        dialog = wait_for(lambda: sorted(screen.visible_windows("^Kolvane$") - before),
                          f"{label}: the palette dialog")[0]
        screen.focus(dialog)
        inner = Placement(0, 0, scale)
        swatches = [Area(f"swatch {i:02X}", (80 + 16 * (i % 16), 8 + 16 * (i // 16), 16, 16),
                         palette(i)) for i in range(64)]
        preview = Area("preview", (8, 8, 64, 64), palette(ROM[opened]), [(40, 0, 24, 18)])
        dialog_areas = [preview] + swatches
        wait_for(lambda: not wrong_pixels(Shot(screen, dialog), inner, swatches[63]),
                 f"{label}: the dialog painted", seconds=20)
        # The preview, 64 swatches, OK and Cancel, and back to the preview.
        check_areas(screen, dialog, inner, dialog_areas, 68, results, label)
        screen.keys("Escape")
    finally:
        if program is not None:
            processes.end(program)
        processes.end(server)


@processes.ends_what_it_starts
def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--part", choices=("controls", "cells"), default="controls")
    args = parser.parse_args()
    for tool in ("xdotool", "xwd"):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing; scripts/setup.sh installs it")
            return 1
    if shutil.which("Xvfb") is None:
        print("SKIPPED: no X server could be started here (Xvfb missing)")
        return SKIP

    processes.install(DEADLINE_SECONDS)
    work = processes.temporary_folder("kolvane-focus-")
    results = Results()
    try:
        folder = program_folder(args.program, work)
        rom = os.path.join(work, "game.nes")
        with open(rom, "wb") as f:
            f.write(ROM)
        for style in STYLES:
            for scale in SCALES:
                run_one(folder, rom, style, scale, args.part, results, work)
        passed = results.report()
        with open(rom, "rb") as f:
            expect(f.read() == ROM, "the file is unchanged")
        return 0 if passed else 1
    except Failure as failure:
        results.report()
        print("FAIL:", failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())

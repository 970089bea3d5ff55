#!/usr/bin/env python3
"""The scroll bar as the screen shows it: under Xvfb, the main window's bar, with no file and with
a file open, is pixel for pixel the bar Fusion draws in a plain window of its own in the same
state, whatever the program does to draw it.

Usage: scroll_bar_test.py PROGRAM REFERENCE

REFERENCE is the plain bar's program (tests/support/scroll_bar_window.cpp).
Exits 77 (skipped) only where no X server can be started.
"""
import os
import subprocess
import sys
import time

import processes
from e2e_test import (Screen, expect, main_window, offset_column_top, own_display, program_folder,
                      runs_as_a_test, wait_for)

BAR = (584, 8, 17, 321)  # in the client area, which starts below the menu bar
PAGE = 160


def pixels(image, left, top, width, height):
    return [image.rgb(x, y) for y in range(top, top + height) for x in range(left, left + width)]


def settled(grab):
    """The same painted picture twice in a row: whatever was still being drawn is done. A window
    reads black until its first frame, and a bar is never one colour."""
    last = [None]

    def same():
        now = grab()
        if last[0] is not None and now == last[0] and len(set(now)) > 3:
            return now
        last[0] = now
        return None
    return wait_for(same, "a settled picture")


def reference_bar(screen, reference, maximum, env, work):
    args = [reference] + ([str(maximum)] if maximum is not None else [])
    log = open(os.path.join(work, "reference.log"), "w+b")
    started = processes.start(args, env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = wait_for(lambda: sorted(screen.visible_windows("^Scroll bar as Fusion")),
                          "the plain bar's window")[0]
        return settled(lambda: pixels(screen.grab(window), 0, 0, *BAR[2:]))
    finally:
        processes.end(started)
        log.close()


def program_bar(screen, folder, rom, env, work, want):
    """The main window's bar once it shows the same as want, or as it shows after 30 seconds. A
    slow start (under the sanitizers) shows a frame without the file before the file's."""
    log = open(os.path.join(work, "program.log"), "w+b")
    args = [os.path.join(folder, "kolvane"), "-style", "fusion"] + ([rom] if rom else [])
    started = processes.start(args, env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = main_window(screen, started, log)

        # The black offset column starts 8 pixels below the client area's top.
        top = wait_for(lambda: offset_column_top(screen.grab(window), 0, 0),
                       "the main window painted") - 8
        left, y, width, height = BAR
        deadline = time.monotonic() + 30
        while True:
            seen = pixels(screen.grab(window), left, top + y, width, height)
            if seen == want or time.monotonic() > deadline:
                return seen
            time.sleep(0.1)
    finally:
        processes.end(started)
        log.close()


def run(program, reference, work, display):
    screen = Screen(display)
    folder = program_folder(program, work)
    rom = os.path.join(work, "pages.nes")
    with open(rom, "wb") as f:
        f.write(bytes(i % 0x40 for i in range(100 * PAGE)))
    env = dict(screen.env, QT_QPA_PLATFORM="xcb", HOME=work, XDG_RUNTIME_DIR=work)
    for variable in ("QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_PLUGIN_PATH"):
        env.pop(variable, None)
    for state, file, maximum in (("with no file", None, None),
                                 ("with a file of 101 pages", rom, 100)):
        want = reference_bar(screen, reference, maximum, env, work)
        seen = program_bar(screen, folder, file, env, work, want)
        differ = [i for i, (a, b) in enumerate(zip(seen, want)) if a != b]
        first = (f", first at {differ[0] % BAR[2]},{differ[0] // BAR[2]}: "
                 f"{seen[differ[0]]} for {want[differ[0]]}") if differ else ""
        expect(not differ,
               f"{state}, the bar on screen is Fusion's to the pixel ({len(differ)} differ{first})")


@runs_as_a_test
def main():
    processes.install()
    program, reference = (os.path.abspath(a) for a in sys.argv[1:3])
    work = processes.temporary_folder("kolvane-scroll-bar-")
    display = own_display()
    run(program, reference, work, display)
    return 0


if __name__ == "__main__":
    sys.exit(main())

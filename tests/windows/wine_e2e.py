#!/usr/bin/env python3
"""Kolvane for Windows in a real window under Wine on Xvfb, driven by real X input (xdotool).

Usage: wine_e2e.py PROGRAM [--palette FILE] [--screenshot FILE]

PROGRAM is kolvane.exe where it was unzipped or installed, beside its nes.pal; FILE is that
palette (by default the one beside PROGRAM), against which the colours on screen are checked.
Run it through wine_e2e.sh, which makes the Wine prefix (WINEPREFIX) and the X server. The ROM
is named in characters that no ANSI code page holds all of, and given on the command line; its
page is compared cell by cell with the palette, one byte is edited with the mouse and one with
the keyboard, each is saved, and the file must then differ from the original in exactly those
bytes.

Every step waits on what X reports, with generous limits, never on a fixed pause; the program
is ended on every way out.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_test import Failure, Screen, close, expect, main_window, wait_for  # noqa: E402

WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine.sh")


def windows_path(path):
    """The Windows name of a file of this machine, on Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def client_origin(screen, wx, wy):
    """The main window's client area, below its menu bar, found once the window is painted:
    the black offset column's left edge runs from 8 pixels below the client's top, 8 pixels
    right of its left, for the grid's full height."""
    def find():
        shot = screen.grab()

        def column_starts(y):
            return (shot.rgb(wx + 8, y - 1) != (0, 0, 0)
                    and all(shot.rgb(wx + 8, y + d) == (0, 0, 0) for d in range(0, 320, 2)))
        top = next((y for y in range(wy + 1, wy + 100) if column_starts(y)), None)
        return None if top is None else (wx, top - 8)
    return wait_for(find, "the main window painted")


def run(program, palette, screenshot):
    work = tempfile.mkdtemp(prefix="kolvane-wine-e2e-", dir=os.environ.get("KOLVANE_E2E_DIR"))
    rom = os.path.join(work, "ポケモン Pokémon.nes")
    original = bytes(i % 0x40 if i % 7 else 0x80 for i in range(1000))
    with open(rom, "wb") as f:
        f.write(original)
    # Wine runs the program as this user, who must be able to write the file.
    if os.environ.get("KOLVANE_WINE_UID"):
        for path in (work, rom):
            os.chown(path, int(os.environ["KOLVANE_WINE_UID"]), int(os.environ["KOLVANE_WINE_GID"]))

    def colour(i):
        return tuple(palette[3 * i:3 * i + 3])

    screen = Screen(os.environ["DISPLAY"])
    log = tempfile.TemporaryFile()
    process = subprocess.Popen([WINE, program, windows_path(rom)], env=screen.env, cwd=work,
                               stdout=log, stderr=log, start_new_session=True)
    try:
        window = main_window(screen, process, log)
        screen.focus(window)
        geometry = dict(line.split("=") for line in
                        screen.xdotool("getwindowgeometry", "--shell", window).split())
        cx, cy = client_origin(screen, int(geometry["X"]), int(geometry["Y"]))

        def cell(k):
            """A point inside cell k's fill, clear of its caption."""
            return cx + 72 + 32 * (k % 16) + 3, cy + 8 + 32 * (k // 16) + 3

        def page_exact(first):
            def check():
                shot = screen.grab()
                for k in range(160):
                    byte = original[first + k]
                    want = colour(byte) if byte < 0x40 else (0, 0, 0)
                    if not close(shot.rgb(*cell(k)), want, tolerance=0):
                        return None
                return shot
            return check

        shot = wait_for(page_exact(0), "the file from the command line, page 0 in colour")
        expect(True, "the file named on the command line opened; all 160 cells of page 0 show "
               "exactly their palette colours, bytes of 40 and above on black")
        if screenshot:
            shot.save_png(screenshot, (cx, cy - 25, 609, 380))

        # Double-click cell 1 (offset 1), pick swatch 16, OK.
        before = screen.visible_windows("^Kolvane$")
        screen.click(*cell(1), repeat=2)
        dialog = wait_for(lambda: sorted(screen.visible_windows("^Kolvane$") - before),
                          "the palette dialog")[0]
        screen.focus(dialog)
        dialog_geometry = dict(line.split("=") for line in
                               screen.xdotool("getwindowgeometry", "--shell", dialog).split())
        dx, dy = int(dialog_geometry["X"]), int(dialog_geometry["Y"])
        swatch = 0x16
        screen.click(dx + 80 + 16 * (swatch % 16) + 8, dy + 8 + 16 * (swatch // 16) + 8)
        screen.focus(dialog)
        screen.keys("Return")
        wait_for(lambda: close(screen.grab().rgb(*cell(1)), colour(0x16), tolerance=0),
                 "the edited cell in its new colour")
        expect(True, "the byte edited with the mouse shows swatch 16's colour")

        # Save with the button.
        screen.click(cx + 272 + 20, cy + 336 + 8)
        expected = bytearray(original)
        expected[1] = 0x16

        def saved():
            with open(rom, "rb") as f:
                return f.read() == bytes(expected)
        wait_for(saved, "the saved file")
        expect(True, "Save wrote the mouse's edit and changed nothing else")

        # The keyboard alone: Tab to the grid, whose cursor is on the cell last pressed (1);
        # three right and one down is cell 20, offset 20.
        screen.focus(window)

        def cursor_shows():
            return screen.grab().rgb(cx + 72 + 32 * 1, cy + 8 + 16) == (255, 255, 255)
        # Each Tab is given time to repaint before the next, so the focus never runs past.
        for _ in range(8):
            try:
                wait_for(cursor_shows, "the grid's cell cursor", seconds=2)
                break
            except Failure:
                screen.keys("Tab")
        wait_for(cursor_shows, "the grid's cell cursor")
        screen.keys("Right", "Right", "Right", "Down")
        before = screen.visible_windows("^Kolvane$")
        screen.keys("Return")
        dialog = wait_for(lambda: sorted(screen.visible_windows("^Kolvane$") - before),
                          "the palette dialog from the keyboard")[0]
        screen.focus(dialog)
        # From the preview: Tab to swatch 0, then six right and one down to swatch 16.
        screen.keys("Tab", *["Right"] * 6, "Down", "space", "Return")
        wait_for(lambda: dialog not in screen.visible_windows("."), "the palette dialog closed")
        screen.focus(window)
        screen.keys("alt+s")
        expected[20] = 0x16
        wait_for(saved, "the file saved from the keyboard")
        expect(True, "Alt+S wrote the keyboard's edit; the file differs in exactly two bytes")

        # Closed as a user closes it, so that Wine's state is left as after a normal end.
        screen.focus(window)
        screen.keys("alt+F4")
        wait_for(lambda: process.poll() is not None, "the program to end once closed", 30)
        expect(process.returncode == 0, "closing the window ends the program")
        return 0
    except Failure as failure:
        print("FAIL:", failure)
        if screenshot:
            screen.grab().save_png(screenshot + ".failure.png", (0, 0, 1024, 768))
            print("the screen at the failure:", screenshot + ".failure.png")
        log.seek(0)
        print(log.read().decode(errors="replace"))
        return 1
    finally:
        if process.poll() is None:
            os.killpg(process.pid, 9)
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--palette")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    with open(args.palette or os.path.join(os.path.dirname(args.program), "nes.pal"), "rb") as f:
        palette = f.read()
    expect(len(palette) == 192, "the palette is 192 bytes")
    return run(args.program, palette, args.screenshot)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The built program's command line, one row per case.

Usage: command_line_test.py PROGRAM

Rows that end at once (help, version, usage errors) run with no display at all, so they show
that no window is opened. Rows that start the program run it under Xvfb, as the file manager
would, and read what it shows: the file's first page in colour, the "File too large" box, or
the empty grid of start-up. Exits 77 (skipped) only where no X server can be started.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import processes
from e2e_test import (Screen, close, expect, known_palette, main_window,
                      offset_column_top, own_display, runs_as_a_test, wait_for)

# (name, arguments, status, what standard output starts with, what standard error holds)
ENDING_ROWS = [
    ("help", ["--help"], 0, b"Usage: ", b""),
    ("version", ["--version"], 0, b"Kolvane 1.0\n", b""),
    ("unknownOption", ["--bogus"], 2, b"", b"Unknown option '--bogus'"),
    ("unknownSingleDash", ["-platfrm", "xcb"], 2, b"", b"Unknown option '-platfrm'"),
    ("twoFiles", ["a.nes", "b.nes"], 2, b"", b"only one FILE"),
    ("twoAfterEndOfOptions", ["--", "a.nes", "--"], 2, b"", b"only one FILE"),
    ("optionWithoutItsValue", ["a.nes", "-style"], 2, b"", b"'-style' needs a value"),
    ("helpAll", ["--help-all"], 0, b"Usage: ", b""),
    # Where a window would open but no window system can be reached: one line, status 1, and no
    # core dump (a signal would show as a negative status).
    ("noDisplay", ["game.nes"], 1, b"",
     b"kolvane: no display found; start it inside a desktop session, or set QT_QPA_PLATFORM\n"),
]


def run_ending_rows(program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                            "QT_QPA_PLATFORM")}
    for name, arguments, status, out, err in ENDING_ROWS:
        done = subprocess.run([program, *arguments], env=env, capture_output=True, timeout=30)
        expect(done.returncode == status and done.stdout.startswith(out)
               and err in done.stderr and (err or not done.stderr)
               and (status != 1 or done.stderr == err),
               f"{name}: exit {status} without a window "
               f"(got {done.returncode}, {done.stdout[:40]!r}, {done.stderr[:80]!r})")


@runs_as_a_test
def main():
    program = os.path.abspath(sys.argv[1])
    processes.install()
    work = processes.temporary_folder("kolvane-cli-")
    run_ending_rows(program)

    display = own_display()
    screen = Screen(display)
    pal = known_palette()
    folder = os.path.join(work, "program")
    os.mkdir(folder)
    shutil.copy(program, os.path.join(folder, "kolvane"))
    with open(os.path.join(folder, "nes.pal"), "wb") as f:
        f.write(pal)
    roms = os.path.join(work, "roms")
    os.mkdir(roms)
    image = bytes((i * 5) % 0x40 for i in range(1000))
    for name in (b"game.nes", b"Pok\xe9mon.nes", b"-name.nes", b"-reverse"):
        with open(os.path.join(os.fsencode(roms), name), "wb") as f:
            f.write(image)
    with open(os.path.join(roms, "huge.nes"), "wb") as f:
        f.truncate(5_242_721)
    os.mkdir(os.path.join(roms, "folder.nes"))
    # A working folder deeper than the system's path limit (4,096 bytes), holding a file:
    # reached only step by step, as its whole name cannot be passed to the system.
    deep_steps = ["d" * 200] * 25
    os.chdir(roms)
    try:
        for step in deep_steps:
            os.mkdir(step)
            os.chdir(step)
        with open("deep.nes", "wb") as f:
            f.write(image)
    finally:
        os.chdir(work)

    def into_deep_folder():
        os.chdir(roms)
        for step in deep_steps:
            os.chdir(step)

    # (name, arguments, what the window shows: "page", "too large" or "empty", the line
    # standard error holds or None for no "cannot open" line, started in the deep folder)
    missing_line = b"kolvane: cannot open 'missing.nes': No such file or directory\n"
    starting_rows = [
        ("noArgument", [], "empty", None),
        ("absoluteFile", [os.path.join(roms, "game.nes")], "page", None),
        ("relativeFile", ["game.nes"], "page", None),
        ("nameNotUtf8", [b"Pok\xe9mon.nes"], "page", None),
        ("endOfOptionsThenFile", ["--", "game.nes"], "page", None),
        ("fileThenEndOfOptions", ["game.nes", "--"], "page", None),
        ("dashNameAfterEndOfOptions", ["--", "-name.nes"], "page", None),
        ("toolkitOptionNameAsAFile", ["--", "-reverse"], "page", None),
        ("toolkitOptions", ["-style", "Fusion", "game.nes", "-platform", "xcb"], "page",
         None),
        ("deepFolder", ["deep.nes"], "page", None, True),
        ("tooLarge", ["huge.nes"], "too large",
         b"kolvane: cannot open 'huge.nes': the file is larger than 5242720 bytes\n"),
        ("missing", ["missing.nes"], "empty", missing_line),
        ("directory", ["folder.nes"], "empty",
         b"kolvane: cannot open 'folder.nes': Is a directory\n"),
    ]
    for name, arguments, shows, says, *deep in starting_rows:
        command = [os.path.join(folder, "kolvane"), *arguments]
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", HOME=work, XDG_RUNTIME_DIR=work)
        log = tempfile.TemporaryFile()
        started = processes.start(command, env=env, cwd=None if deep else roms,
                                  preexec_fn=into_deep_folder if deep else None,
                                  stdout=log, stderr=log)
        try:
            print(f"{name}:")
            window = main_window(screen, started, log)
            geometry = dict(line.split("=") for line in
                            screen.xdotool("getwindowgeometry", "--shell", window).split())
            wx, wy = int(geometry["X"]), int(geometry["Y"])

            def first_cells():
                shot = screen.grab()
                top = offset_column_top(shot, wx, wy)
                if top is None:
                    return None
                return [shot.rgb(wx + 72 + 32 * (k % 16) + 3, top + 32 * (k // 16) + 3)
                        for k in range(160)]

            if shows == "page":
                def page():
                    cells = first_cells()
                    return cells and all(close(cells[k], tuple(pal[3 * image[k]:
                                                                   3 * image[k] + 3]))
                                         for k in range(160))
                wait_for(page, name + ": the file's first page in colour")
                expect(True, f"{name}: opens the file and shows its first page")
            elif shows == "too large":
                wait_for(lambda: screen.visible_windows("^File too large$"),
                         name + ": the File too large box")
                expect(True, f"{name}: says the file is too large")
            else:
                cells = wait_for(first_cells, name + ": the main window painted")
                expect(all(c == (0, 0, 0) for c in cells)
                       and not screen.visible_windows("^File too large$"),
                       f"{name}: starts with the empty grid and no message")
            expect(started.poll() is None, f"{name}: the program keeps running")
            log.seek(0)
            said = [line + b"\n" for line in log.read().split(b"\n")
                    if b"cannot open" in line]
            expect(said == ([says] if says else []),
                   f"{name}: standard error says {says!r} (said {said!r})")
        finally:
            processes.end(started)
    return 0


if __name__ == "__main__":
    sys.exit(main())

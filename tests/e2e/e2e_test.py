#!/usr/bin/env python3
"""Kolvane in a real X window: starts the program under Xvfb with a known palette beside it,
drives it with real X input (xdotool), and checks what the screen shows and what lands on disk.

Usage: e2e_test.py PROGRAM [--palette FILE] [--installed] [--folder-not-utf8] [--screenshot FILE]

PROGRAM is the built program, copied into a folder of its own beside the palette FILE (by default
one made up here, with 64 clearly distinct colours); with --installed it is run where it is, and
FILE names the palette installed beside it. The colours on screen are checked against FILE. With
--folder-not-utf8 the program's folder is named in Latin-1 ("Pok\xe9mon"), and the program is
started from another folder that holds a palette of its own, which it must not take.

Every step waits on what X reports (a window mapped, the input focus in it, pixels on screen)
with generous limits, never on a fixed pause. Exits 77 (skipped) only where no X server can be
started.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import processes

SKIP = 77


def known_palette():
    """Entry i is red i*4, green 255-i, blue 7: 64 clearly distinct colours."""
    return bytes(b for i in range(64) for b in (i * 4, 255 - i, 7))


def program_folder(program, work):
    """A folder "program" in work holding a copy of the program, as "kolvane", and beside it a
    nes.pal of the known palette; the folder's path."""
    folder = os.path.join(work, "program")
    os.mkdir(folder)
    shutil.copy(program, os.path.join(folder, "kolvane"))
    with open(os.path.join(folder, "nes.pal"), "wb") as f:
        f.write(known_palette())
    return folder


class Screen:
    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)

    def run(self, *args, check=True):
        return subprocess.run(args, env=self.env, check=check, capture_output=True, text=True,
                              timeout=30).stdout

    def grab(self, window=None):
        """The whole screen, or one window, as xwd reads it. On the way xwd looks at every window
        on the screen, and gives up with BadWindow where one goes while it looks (a dialog or a
        menu closing): then it reads again."""
        what = ["-id", window] if window else ["-root"]
        for _ in range(20):
            result = subprocess.run(["xwd", "-silent", *what], env=self.env,
                                    capture_output=True, timeout=30)
            if result.returncode == 0:
                return XwdImage(result.stdout)
            if b"BadWindow" not in result.stderr:
                break
            time.sleep(0.05)
        raise Failure(f"xwd {' '.join(what)} failed: {result.stderr.decode(errors='replace')}")

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def visible_windows(self, name):
        return set(self.run("xdotool", "search", "--onlyvisible", "--name", name,
                            check=False).split())

    def focused(self):
        return self.run("xdotool", "getwindowfocus", check=False).strip()

    def focus(self, window):
        """Puts the input focus in a mapped window, and waits until X reports it there. X may
        refuse a focus change that races the window's mapping; it is asked again until then."""
        def there():
            if self.focused() == window:
                return True
            self.run("xdotool", "windowfocus", window, check=False)
            return self.focused() == window
        wait_for(there, "the input focus in window " + window)

    def new_window(self, before, what):
        """Waits for a window that is mapped now and was not before, and for the focus in it."""
        window = wait_for(lambda: sorted(self.visible_windows(".") - before), what)[0]
        self.focus(window)
        return window

    def click(self, x, y, repeat=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")

    def keys(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)


class XwdImage:
    """Just enough of the X window dump format for a 24- or 32-bit TrueColor screen."""

    def __init__(self, data):
        def field(i):
            return int.from_bytes(data[4 * i:4 * i + 4], "big")

        header_size = field(0)
        self.byte_order = field(7)
        self.bits_per_pixel = field(11)
        self.width, self.height = field(4), field(5)
        self.bytes_per_line = field(12)
        ncolors = field(19)
        self.red_mask, self.green_mask, self.blue_mask = field(14), field(15), field(16)
        self.pixels = data[header_size + 12 * ncolors:]

    def rgb(self, x, y):
        step = self.bits_per_pixel // 8
        offset = y * self.bytes_per_line + x * step
        raw = self.pixels[offset:offset + step]
        value = int.from_bytes(raw, "little" if self.byte_order == 0 else "big")

        def channel(mask):
            shift = (mask & -mask).bit_length() - 1
            return (value & mask) >> shift

        return (channel(self.red_mask), channel(self.green_mask), channel(self.blue_mask))

    def save_png(self, path, box):
        """Writes the region box = (x, y, w, h) as a PNG, with no library beyond zlib."""
        import struct
        import zlib
        x0, y0, w, h = box
        raw = bytearray()
        for y in range(y0, y0 + h):
            raw.append(0)
            for x in range(x0, x0 + w):
                raw.extend(self.rgb(x, y))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n"
                      + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def start_xvfb(width=1024, height=768):
    """An X server of the test's own on a free display: (the server, the display's name), or
    (None, None) where none can start."""
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return None, None
    read_fd, write_fd = os.pipe()
    # -noreset: by default the server resets when its last client leaves, and a program that
    # connects during the reset is turned away.
    server = processes.start([xvfb, "-displayfd", str(write_fd), "-screen", "0",
                              f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                             pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        processes.end(server)
        return None, None
    return server, ":" + number


class Failure(Exception):
    pass


class Skipped(Exception):
    """What this machine lacks for the test to run at all: the test is skipped, not failed."""


def own_display(width=1024, height=768):
    """The display of an X server of the test's own; the test is skipped where none can start."""
    server, display = start_xvfb(width, height)
    if server is None:
        raise Skipped("no X server could be started here (Xvfb missing or refused to start)")
    return display


def needs_tools(*tools):
    """Fails the test, naming them, when any of these programs is missing."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise Failure(f"{', '.join(missing)} missing; scripts/setup.sh installs them")


def runs_as_a_test(main):
    """Wraps a real-window test's main: a failed check is said and gives 1, a test this machine
    cannot run gives SKIP, and whatever the test started is ended, however it ends."""
    @processes.ends_what_it_starts
    def run(*args, **kwargs):
        try:
            return main(*args, **kwargs)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
        except Skipped as skipped:
            print("SKIPPED:", skipped)
            return SKIP
    return run


def expect(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def close(a, b, tolerance=2):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def offset_column_top(image, left, top):
    """The first row of the black offset column in a picture of the main window whose top left
    corner is at left, top; None until the window has painted. An X window shows black until its
    first frame, so a row counts only below one that is not black (the margin under the menu
    bar)."""
    x = left + 20
    return next((y for y in range(top + 1, top + 100)
                 if image.rgb(x, y - 1) != (0, 0, 0) and image.rgb(x, y) == (0, 0, 0)
                 and image.rgb(x, y + 300) == (0, 0, 0)), None)


MWM_FUNC_MAXIMIZE = 0x10
MWM_DECOR_MAXIMIZE = 0x40


def expect_fixed_without_maximise(screen, window, what):
    """The window manager is told the window has one size and offers no maximise."""
    motif = screen.run("xprop", "-id", window, "_MOTIF_WM_HINTS")
    fields = [int(v, 16) for v in motif.split("=")[1].split(",")]
    expect(not fields[1] & MWM_FUNC_MAXIMIZE and not fields[2] & MWM_DECOR_MAXIMIZE,
           f"{what} offers no maximise ({motif.strip()})")
    hints = screen.run("xprop", "-id", window, "WM_NORMAL_HINTS")
    sizes = {line.split(":")[0].strip(): line.split(":")[1].strip()
             for line in hints.splitlines() if "size:" in line}
    expect(sizes.get("program specified minimum size") ==
           sizes.get("program specified maximum size") is not None,
           f"{what} has one fixed size ({sizes})")


def expect_identity(screen, window, desktop_entry):
    """The pencil at 16 and 32 pixels, and a window class that names the desktop entry."""
    icon = screen.run("xprop", "-id", window, "_NET_WM_ICON")
    expect("Icon (16 x 16)" in icon and "Icon (32 x 32)" in icon,
           "the window carries the pencil icon at 16 x 16 and 32 x 32")
    wm_class = screen.run("xprop", "-id", window, "WM_CLASS").split("=")[1]
    klass = [part.strip().strip('"') for part in wm_class.split(",")][1]
    with open(desktop_entry) as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    expect(entry.get("StartupWMClass") == klass,
           f"the window's class {klass} is the desktop entry's StartupWMClass")


def main_window(screen, program, log):
    """Waits for the program's main window to be mapped; fails at once, with what the program
    said, if it ends first."""
    def mapped():
        if program.poll() is not None:
            log.seek(0)
            raise Failure(f"the program ended with status {program.returncode}: "
                          + log.read().decode(errors="replace"))
        return sorted(screen.visible_windows("^Kolvane$"))
    return wait_for(mapped, "the main window mapped")[0]


def wait_for(predicate, what, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


class Session:
    """One run of the program on the display, with the file it edits and what that file must
    hold; each step below is one thing a user does, checked on screen and on disk."""

    def __init__(self, args, display, work):
        self.args = args
        self.work = work
        if args.palette:
            with open(args.palette, "rb") as f:
                self.pal = f.read()
        else:
            self.pal = known_palette()
        expect(len(self.pal) == 192, "the palette is 192 bytes")
        self.rom = os.path.join(work, "game.nes")
        self.original = bytes(i % 0x40 if i % 7 else 0x80 for i in range(1000))
        with open(self.rom, "wb") as f:
            f.write(self.original)
        self.expected = bytearray(self.original)
        self.screen = Screen(display)

    # --- What the steps share ---------------------------------------------------------------

    def colour(self, i):
        return tuple(self.pal[3 * i:3 * i + 3])

    def cell(self, k):
        """A point inside cell k's fill, clear of its caption."""
        return self.cx + 72 + 32 * (k % 16) + 3, self.cy + 8 + 32 * (k // 16) + 3

    def cell_colour(self, shot, k):
        return shot.rgb(*self.cell(k))

    def page_shows(self, first):
        def check():
            shot = self.screen.grab()

            def shows(k):
                if first + k >= len(self.original):  # past the end: black
                    return self.cell_colour(shot, k) == (0, 0, 0)
                byte = self.original[first + k]
                return close(self.cell_colour(shot, k), self.colour(byte % 0x40)) or byte >= 0x40
            return all(shows(k) for k in range(0, 160, 5)) and shot
        return check

    def saved(self):
        with open(self.rom, "rb") as f:
            return f.read() == bytes(self.expected)

    def new_palette_dialog(self, before, what):
        return wait_for(lambda: sorted(self.screen.visible_windows("^Kolvane$") - before), what)[0]

    def pick_and_ok(self, dialog, swatch):
        """Clicks `swatch` in the palette dialog, then presses Enter for OK."""
        self.screen.focus(dialog)
        geometry = dict(line.split("=") for line in
                        self.screen.xdotool("getwindowgeometry", "--shell", dialog).split())
        dx, dy = int(geometry["X"]), int(geometry["Y"])
        self.screen.click(dx + 80 + 16 * (swatch % 16) + 8, dy + 8 + 16 * (swatch // 16) + 8)
        self.screen.focus(dialog)
        self.screen.keys("Return")
        wait_for(lambda: dialog not in self.screen.visible_windows("."),
                 "the palette dialog closed")

    def save_with_alt_s(self, offset, value, what):
        self.screen.focus(self.window)
        self.screen.keys("alt+s")
        self.expected[offset] = value
        wait_for(self.saved, what)

    def tab_to_grid(self, cursor_cell):
        """Tabs until the grid has the focus: its cursor frame, white along the edge of
        `cursor_cell`, shows."""
        x = self.cx + 72 + 32 * (cursor_cell % 16)
        y = self.cy + 8 + 32 * (cursor_cell // 16) + 16

        def cursor_shows():
            return self.screen.grab().rgb(x, y) == (255, 255, 255)
        for _ in range(6):
            if cursor_shows():
                break
            self.screen.keys("Tab")
        wait_for(cursor_shows, "the grid's cell cursor")

    # --- The steps ---------------------------------------------------------------------------

    def start(self):
        args, work = self.args, self.work
        cwd = work
        if args.installed:
            command = [args.program]
        else:
            folder = os.fsencode(work)
            if args.folder_not_utf8:
                folder = os.path.join(folder, b"Pok\xe9mon")
                os.mkdir(folder)
                # Started from here, a program that lost its own folder would take this palette.
                cwd = os.path.join(work, "elsewhere")
                os.mkdir(cwd)
                with open(os.path.join(cwd, "nes.pal"), "wb") as f:
                    f.write(bytes([0x80]) * 192)
            shutil.copy(args.program, os.path.join(folder, b"kolvane"))
            with open(os.path.join(folder, b"nes.pal"), "wb") as f:
                f.write(self.pal)
            command = [os.path.join(folder, b"kolvane")]
        screen = self.screen
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", HOME=work, XDG_RUNTIME_DIR=work)
        log = tempfile.TemporaryFile()
        program = processes.start(command, env=env, cwd=cwd, stdout=log, stderr=log)
        self.window = main_window(screen, program, log)
        screen.focus(self.window)
        expect_fixed_without_maximise(screen, self.window, "the main window")
        if args.desktop_entry:
            expect_identity(screen, self.window, args.desktop_entry)
        geometry = dict(line.split("=") for line in
                        screen.xdotool("getwindowgeometry", "--shell", self.window).split())
        self.wx, self.wy = int(geometry["X"]), int(geometry["Y"])

        # The client area starts below the menu bar: find the top of the black offset column,
        # once the window has painted it.
        self.top = wait_for(lambda: offset_column_top(screen.grab(), self.wx, self.wy),
                            "the main window painted")
        self.cx, self.cy = self.wx, self.top - 8  # the client area's top left corner
        wait_for(lambda: (lambda shot: all(self.cell_colour(shot, k) == (0, 0, 0)
                                           for k in range(160)) and shot)(screen.grab()),
                 "the grid's 160 black cells")
        expect(True, "the grid starts with 160 black cells")

    def open_through_the_file_dialog(self):
        """File > Open, then the real file dialog: type the path and press Enter."""
        screen = self.screen
        before = screen.visible_windows(".")
        screen.keys("alt+f")
        screen.keys("o")
        screen.new_window(before, "the file dialog")
        screen.type(self.rom)
        screen.keys("Return")
        shot = wait_for(self.page_shows(0), "the first page in colour")
        expect(all(close(self.cell_colour(shot, k), self.colour(self.original[k]))
                   for k in range(160) if self.original[k] < 0x40),
               "every colour cell of page 0 shows its palette colour")
        expect(all(self.cell_colour(shot, k) == (0, 0, 0)
                   for k in range(160) if self.original[k] >= 0x40),
               "bytes of 40 and above show on black")
        if self.args.screenshot:
            shot.save_png(self.args.screenshot,
                          (self.wx, self.wy, 609, self.top - 8 - self.wy + 355))

    def page_with_the_scroll_bar(self):
        """One click on the scroll bar's down arrow: page 1, offsets 160 to 319."""
        self.screen.click(self.cx + 584 + 8, self.cy + 8 + 321 - 6)
        wait_for(self.page_shows(160), "page 1 after the scroll bar's arrow")
        print("ok: the scroll bar's arrow shows page 1")

    def goto(self):
        """Goto 1A5: the view starts exactly there."""
        screen = self.screen
        screen.focus(self.window)
        before = screen.visible_windows(".")
        screen.keys("F5")
        goto_box = screen.new_window(before, "the Goto box")
        screen.type("1A5")
        screen.keys("Return")
        wait_for(self.page_shows(0x1A5), "the page at 1A5 after Goto")
        print("ok: Goto 1A5 starts the view at 1A5")
        wait_for(lambda: goto_box not in screen.visible_windows("."), "the Goto box gone")

    def edit_with_the_mouse(self):
        """Double-click cell 0 (offset 1A5), pick swatch 16, OK; then Save with the button."""
        screen = self.screen
        screen.focus(self.window)
        before = screen.visible_windows("^Kolvane$")
        screen.click(*self.cell(0), repeat=2)
        dialog = self.new_palette_dialog(before, "the palette dialog")
        screen.focus(dialog)
        expect_fixed_without_maximise(screen, dialog, "the palette dialog")
        self.pick_and_ok(dialog, 0x16)
        # OK redraws from the scroll bar's page, 2 x 160 = 320; 1A5 is cell 101 there.
        wait_for(lambda: close(self.cell_colour(screen.grab(), 0x1A5 - 320), self.colour(0x16)),
                 "the edited cell in its new colour")
        print("ok: the edited byte shows swatch 16's colour")
        screen.click(self.cx + 272 + 20, self.cy + 336 + 8)
        self.expected[0x1A5] = 0x16
        wait_for(self.saved, "the saved file")
        print("ok: the file holds the edit and nothing else changed")

    def look_at_find(self):
        """Edit > Find, looked at, and closed with Escape."""
        screen = self.screen
        screen.focus(self.window)
        before = screen.visible_windows(".")
        screen.keys("F3")
        find = screen.new_window(before, "the find dialog")
        expect_fixed_without_maximise(screen, find, "the find dialog")
        screen.keys("Escape")
        wait_for(lambda: find not in screen.visible_windows("."), "the find dialog closed")

    def edit_with_the_keyboard(self):
        """The same edit with the keyboard alone. The selection is still 1A5, which the redraw
        after OK shows in cell 101 of the page at 320; three right and one down is 1B8."""
        screen = self.screen
        screen.focus(self.window)
        self.tab_to_grid(0x1A5 - 320)
        expect(True, "Tab reaches the grid, which shows its cursor on the selected byte")
        screen.keys("Right", "Right", "Right", "Down")
        before = screen.visible_windows("^Kolvane$")
        screen.keys("Return")
        dialog = self.new_palette_dialog(before, "the palette dialog from the keyboard")
        screen.focus(dialog)
        # From the preview: Tab to swatch 0, then six right and one down to swatch 16.
        screen.keys("Tab", *["Right"] * 6, "Down", "space", "Return")
        wait_for(lambda: dialog not in screen.visible_windows("."), "the palette dialog closed")
        self.save_with_alt_s(0x1B8, 0x16, "the file saved from the keyboard")
        expect(True, "an edit made with the keyboard alone is in the file")

    def page_with_keys_and_the_wheel(self):
        """Page Down is the scroll bar's large step (ten pages, held at the last, 6), and the
        wheel over the grid turns the scroll bar as over the bar itself (one page a notch)."""
        screen = self.screen
        self.tab_to_grid(0x1B8 - 320)  # Alt+S put the focus on the Save button
        screen.keys("Page_Down")
        wait_for(self.page_shows(960), "page 6 after Page Down")
        expect(True, "Page Down pages the view")
        screen.keys("ctrl+Home")
        wait_for(self.page_shows(0), "page 0 after Ctrl+Home")
        x, y = self.cell(40)
        screen.xdotool("mousemove", "--sync", str(x), str(y))
        screen.xdotool("click", "5")
        wait_for(self.page_shows(160), "page 1 after one notch of the wheel over the grid")
        expect(True, "the wheel over the grid pages the view")

    def press_released_elsewhere(self):
        """A press on cell 20 (offset 180) released over cell 21 clicks nothing; the quick press
        back on cell 20 is a first press of its own, which clicks on release, and the press after
        that opens the dialog on offset 180. OK then writes there and nowhere else."""
        a, b = self.cell(20), self.cell(21)
        before = self.screen.visible_windows("^Kolvane$")
        self.screen.xdotool("mousemove", "--sync", str(a[0]), str(a[1]), "mousedown", "1",
                            "mousemove", "--sync", str(b[0]), str(b[1]), "mouseup", "1",
                            "mousemove", "--sync", str(a[0]), str(a[1]), "mousedown", "1",
                            "mouseup", "1", "mousedown", "1", "mouseup", "1")
        dialog = self.new_palette_dialog(before, "the palette dialog after the split press")
        self.pick_and_ok(dialog, 0x21)
        self.save_with_alt_s(160 + 20, 0x21, "the file saved after the split press")
        expect(True, "a press released elsewhere pairs with nothing; the edit lands on its byte")

    def two_cell_pair(self):
        """Two quick clicks a few pixels apart across the edge of cells 30 and 31, which X pairs
        as a double-click: each clicks its own cell, and the quick press after them on cell 31
        opens the dialog on offset 160 + 31. OK then writes there and nowhere else."""
        edge_y = self.cy + 8 + 32 * (30 // 16) + 16
        left_x = self.cx + 72 + 32 * (30 % 16) + 30
        right_x = self.cx + 72 + 32 * (31 % 16) + 1
        before = self.screen.visible_windows("^Kolvane$")
        self.screen.xdotool("mousemove", "--sync", str(left_x), str(edge_y), "click", "1",
                            "mousemove", "--sync", str(right_x), str(edge_y), "click", "1",
                            "click", "1")
        dialog = self.new_palette_dialog(before, "the palette dialog after the two-cell pair")
        self.pick_and_ok(dialog, 0x2A)
        self.save_with_alt_s(160 + 31, 0x2A, "the file saved after the two-cell pair")
        expect(True, "two quick clicks on two cells are two clicks; the edit lands on the second")


@processes.ends_what_it_starts
def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--installed", action="store_true",
                        help="run the program where it is, with the palette installed beside it")
    parser.add_argument("--palette", help="the palette beside the program")
    parser.add_argument("--folder-not-utf8", action="store_true",
                        help="put the program in a folder whose name is Latin-1, not UTF-8")
    parser.add_argument("--screenshot")
    parser.add_argument("--desktop-entry", help="check the window's identity against this entry")
    args = parser.parse_args()

    processes.install()
    needs_tools("xdotool", "xwd", "xprop")
    display = own_display()

    work = processes.temporary_folder("kolvane-e2e-")
    session = None
    try:
        session = Session(args, display, work)
        session.start()
        session.open_through_the_file_dialog()
        session.page_with_the_scroll_bar()
        session.goto()
        session.edit_with_the_mouse()
        session.look_at_find()
        session.edit_with_the_keyboard()
        session.page_with_keys_and_the_wheel()
        session.press_released_elsewhere()
        session.two_cell_pair()
        return 0
    except Failure as failure:
        print("FAIL:", failure)
        if args.screenshot and session is not None:
            session.screen.grab().save_png(args.screenshot + ".failure.png", (0, 0, 1024, 768))
            print("the screen at the failure:", args.screenshot + ".failure.png")
        return 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Desktop habits of the built program in real windows under Xvfb: the standard keys, files
dropped on the window from another X client, and Qt's own -style option.

Usage: desktop_test.py PROGRAM

The drops are real XDND exchanges: this script is the drag source, as a file manager would be. It
finds the window under the drop point by its XdndAware property, sends XdndEnter, XdndPosition
and XdndDrop, reads the XdndStatus answer (whether the drop would be taken: what the pointer
shows) and XdndFinished, and hands over the text/uri-list when the window asks for the selection.
Needs Debian's python3-xlib. Exits 77 (skipped) only where no X server can be started.
"""
import os
import select
import shutil
import sys
import tempfile
import time

import processes
from e2e_test import (Failure, Screen, close, expect, known_palette, main_window,
                      offset_column_top, own_display, runs_as_a_test, wait_for)

from Xlib import X, Xatom, display as xdisplay
from Xlib.protocol import event as xevent

XDND_VERSION = 5


class DragSource:
    """An X client that drags a list of addresses (text/uri-list) onto whatever window is under a
    point of the screen."""

    def __init__(self, display_name):
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                              override_redirect=True)
        atom = self.d.intern_atom
        self.atoms = {name: atom(name) for name in (
            "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndLeave",
            "XdndFinished", "XdndSelection", "XdndActionCopy", "text/uri-list", "TARGETS")}
        self.payload = b""
        self.requests = 0

    def close(self):
        self.d.close()

    def target_at(self, x, y):
        """The top-level window at (x, y) that takes XDND drops, and its XDND version: looked for
        from the top of the stack down, as a drag source does."""
        for child in reversed(self.root.query_tree().children):
            attributes = child.get_attributes()
            if attributes.map_state != X.IsViewable:
                continue
            geometry = child.get_geometry()
            if not (geometry.x <= x < geometry.x + geometry.width
                    and geometry.y <= y < geometry.y + geometry.height):
                continue
            aware = child.get_full_property(self.atoms["XdndAware"], Xatom.ATOM)
            if aware is None or not aware.value:
                raise Failure(f"window {child.id:#x} under the drop point is not XdndAware")
            return child, aware.value[0]
        raise Failure("no window under the drop point")

    def send(self, target, kind, data):
        message = xevent.ClientMessage(window=target, client_type=self.atoms[kind],
                                       data=(32, (data + [0] * 5)[:5]))
        target.send_event(message, event_mask=0)
        self.d.flush()

    def serve(self, seconds, until):
        """Answers selection requests for the addresses until `until(event)` is true of an
        XDND message; returns that message, or None after `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.SelectionRequest:
                    self.answer(e)
                elif e.type == X.ClientMessage and until(e):
                    return e
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.d.fileno()], [], [], min(left, 0.1))

    def answer(self, request):
        self.requests += 1
        prop = request.property or request.target
        if request.target == self.atoms["TARGETS"]:
            request.requestor.change_property(prop, Xatom.ATOM, 32,
                                              [self.atoms["TARGETS"], self.atoms["text/uri-list"]])
        elif request.target == self.atoms["text/uri-list"]:
            request.requestor.change_property(prop, request.target, 8, self.payload)
        else:
            prop = X.NONE
        request.requestor.send_event(xevent.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=prop), event_mask=0)
        self.d.flush()

    def drag(self, x, y, addresses, drop=True):
        """Drags the addresses to (x, y). Returns whether the window said it would take them,
        and, with `drop`, whether it said it took them once dropped. Without `drop` the drag is
        left, as a user does over a window that refuses it."""
        self.payload = b"".join(a + b"\r\n" for a in addresses)
        self.window.set_selection_owner(self.atoms["XdndSelection"], X.CurrentTime)
        target, version = self.target_at(x, y)
        if version < XDND_VERSION:
            raise Failure(f"the window takes XDND version {version} only")
        source = self.window.id
        self.send(target, "XdndEnter",
                  [source, XDND_VERSION << 24, self.atoms["text/uri-list"]])
        self.send(target, "XdndPosition",
                  [source, 0, (x << 16) | y, X.CurrentTime, self.atoms["XdndActionCopy"]])
        status = self.serve(30, lambda e: e.client_type == self.atoms["XdndStatus"])
        if status is None:
            raise Failure("no XdndStatus answer to the drag")
        accepted = bool(status.data[1][1] & 1)
        if accepted:
            expect(status.data[1][4] == self.atoms["XdndActionCopy"],
                   "the window takes the drop as a copy")
        if not drop:
            self.send(target, "XdndLeave", [source])
            return accepted, None
        self.send(target, "XdndDrop", [source, 0, X.CurrentTime])
        finished = self.serve(30, lambda e: e.client_type == self.atoms["XdndFinished"])
        if finished is None:
            raise Failure("no XdndFinished answer to the drop")
        return accepted, bool(finished.data[1][1] & 1)


def file_address(path):
    """The file: address of a path given as bytes, each byte outside the plain set escaped."""
    plain = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/"
    return b"file://" + b"".join(bytes([c]) if c in plain else b"%%%02X" % c for c in path)


class Program:
    """The program started under the display, in a folder of its own beside the palette."""

    def __init__(self, screen, folder, work, arguments=(), env=None):
        self.screen = screen
        self.log = tempfile.TemporaryFile()
        self.process = processes.start(
            [os.path.join(folder, b"kolvane"), *arguments],
            env=dict(screen.env, QT_QPA_PLATFORM="xcb", HOME=work, XDG_RUNTIME_DIR=work,
                     **(env or {})),
            cwd=work, stdout=self.log, stderr=self.log)

    def __enter__(self):
        try:
            self.find_window()
        except BaseException:
            self.__exit__()
            raise
        return self

    def find_window(self):
        self.window = main_window(self.screen, self.process, self.log)
        self.screen.focus(self.window)
        geometry = dict(line.split("=") for line in
                        self.screen.xdotool("getwindowgeometry", "--shell", self.window).split())
        wx, wy = int(geometry["X"]), int(geometry["Y"])

        top = wait_for(lambda: offset_column_top(self.screen.grab(), wx, wy),
                       "the main window painted")
        self.cx, self.cy = wx, top - 8  # the client area's top left corner

    def __exit__(self, *_):
        processes.end(self.process)

    def cell(self, k):
        """A point inside cell k's fill, clear of its caption."""
        return self.cx + 72 + 32 * (k % 16) + 3, self.cy + 8 + 32 * (k // 16) + 3

    def shows(self, image, pal):
        """Whether the grid shows the first page of `image`, every byte below 40 in colour."""
        shot = self.screen.grab()
        return all(close(shot.rgb(*self.cell(k)), tuple(pal[3 * image[k]:3 * image[k] + 3]))
                   for k in range(160))

    def empty(self):
        shot = self.screen.grab()
        return all(shot.rgb(*self.cell(k)) == (0, 0, 0) for k in range(160))

    def save_button(self):
        """The Save button's pixels, as the style draws it."""
        shot = self.screen.grab()
        return [shot.rgb(self.cx + x, self.cy + y)
                for y in range(336, 336 + 17) for x in range(272, 272 + 41)]


def check_standard_keys(screen, folder, work, pal, rom, image):
    with Program(screen, folder, work) as program:
        # Before the first Open, Ctrl+S is inert: were it to run Save, the failed save of no
        # file would show its box before the file dialog that Ctrl+O opens next.
        screen.keys("ctrl+s")
        before = screen.visible_windows(".")
        screen.keys("ctrl+o")
        dialog = screen.new_window(before, "the file dialog after Ctrl+O")
        expect(not screen.visible_windows("^Error$"), "Ctrl+S does nothing before the first Open")
        expect(True, "Ctrl+O opens the file dialog")
        screen.type(rom.decode())
        screen.keys("Return")
        wait_for(lambda: dialog not in screen.visible_windows("."), "the file dialog closed")
        wait_for(lambda: program.shows(image, pal), "the opened file's first page")

        # Ctrl+S writes the image back: the file, changed behind the program's back, gets the
        # image's bytes again.
        with open(rom, "wb") as f:
            f.write(bytes(len(image)))
        screen.focus(program.window)
        screen.keys("ctrl+s")

        def saved():
            with open(rom, "rb") as f:
                return f.read() == image
        wait_for(saved, "the file saved by Ctrl+S")
        expect(True, "Ctrl+S saves")

        screen.keys("ctrl+q")
        wait_for(lambda: program.process.poll() is not None, "the program ended by Ctrl+Q")
        program.log.seek(0)
        expect(program.process.returncode == 0,
               f"Ctrl+Q quits (status {program.process.returncode}; the program said "
               f"{program.log.read()[-2000:]!r})")


def check_drops(screen, folder, work, pal, roms):
    images = {name: bytes((i * step) % 0x40 for i in range(400))
              for name, step in ((b"first.nes", 3), (b"second.nes", 7), (b"Pok\xe9mon.nes", 11))}
    for name, image in images.items():
        with open(os.path.join(roms, name), "wb") as f:
            f.write(image)
    with open(os.path.join(roms, b"huge.nes"), "wb") as f:
        f.truncate(5_242_721)
    source = DragSource(screen.display)
    try:
        with Program(screen, folder, work) as program:
            point = program.cell(40)

            def address(name):
                return file_address(os.path.join(roms, name))

            taken, _ = source.drag(*point, [b"https://example.org/game.nes"], drop=False)
            expect(not taken, "a drag of no local file is refused")
            # Dropped anyway, it opens nothing.
            taken, done = source.drag(*point, [b"https://example.org/game.nes"])
            expect(not taken and not done and program.empty(), "a drop of no local file opens "
                   "nothing")

            # Several addresses: the first local file opens, as File > Open would.
            requests = source.requests
            taken, done = source.drag(*point, [b"https://example.org/game.nes",
                                               address(b"first.nes"), address(b"second.nes")])
            expect(taken and done and source.requests > requests,
                   "a drop of files is taken, the window having asked for the addresses")
            wait_for(lambda: program.shows(images[b"first.nes"], pal),
                     "the first local file's first page")
            expect(True, "the first local file of several opens")

            # The name as bytes: Latin-1, not UTF-8.
            taken, done = source.drag(*point, [address(b"Pok\xe9mon.nes")])
            wait_for(lambda: program.shows(images[b"Pok\xe9mon.nes"], pal),
                     "the dropped non-UTF-8 name's first page")
            expect(taken and done, "a dropped name that is not UTF-8 opens")

            # Too large: the box of File > Open, and the view stays.
            taken, done = source.drag(*point, [address(b"huge.nes")])
            box = wait_for(lambda: sorted(screen.visible_windows("^File too large$")),
                           "the File too large box")[0]
            screen.focus(box)
            screen.keys("Return")
            wait_for(lambda: box not in screen.visible_windows("."), "the box dismissed")
            expect(program.shows(images[b"Pok\xe9mon.nes"], pal),
                   "a dropped file too large shows the box and changes nothing")

            # While the palette dialog is open, drops are refused.
            screen.focus(program.window)
            before = screen.visible_windows("^Kolvane$")
            screen.click(*program.cell(0), repeat=2)
            dialog = wait_for(lambda: sorted(screen.visible_windows("^Kolvane$") - before),
                              "the palette dialog")[0]
            taken, _ = source.drag(*point, [address(b"second.nes")], drop=False)
            expect(not taken, "a drag is refused while the palette dialog is open")
            taken, done = source.drag(*point, [address(b"second.nes")])
            screen.focus(dialog)
            screen.keys("Escape")
            wait_for(lambda: dialog not in screen.visible_windows("."), "the palette dialog gone")
            # A drop that follows is taken, so a refused one that had been held back would show
            # here as second.nes.
            taken_after, _ = source.drag(*point, [address(b"first.nes")])
            wait_for(lambda: program.shows(images[b"first.nes"], pal), "first.nes again")
            expect(not taken and not done and taken_after,
                   "a drop while the palette dialog is open opens nothing")
    finally:
        source.close()


def check_style_option(screen, folder, work, pal, rom, image):
    """-style Fusion with a file: the file opens, and the window is drawn as the Fusion style
    draws it, though the environment asks for another style."""
    def button(arguments, style):
        with Program(screen, folder, work, arguments, env={"QT_STYLE_OVERRIDE": style}) as p:
            wait_for(lambda: p.shows(image, pal), f"{arguments}: the file's first page")
            # Taken once two grabs in a row agree, so that no repaint is caught half way.
            grabs = [p.save_button()]

            def settled():
                grabs.append(p.save_button())
                return grabs[-1] == grabs[-2]
            wait_for(settled, f"{arguments}: the Save button drawn")
            return grabs[-1]

    fusion_by_option = button([b"-style", b"Fusion", rom], "Windows")
    fusion = button([rom], "Fusion")
    windows = button([rom], "Windows")
    expect(windows != fusion, "the Fusion and Windows styles draw the Save button apart")
    expect(fusion_by_option == fusion, "-style Fusion FILE opens FILE in the Fusion style")


@runs_as_a_test
def main():
    processes.install()
    program = os.path.abspath(sys.argv[1])
    display = own_display()
    work = processes.temporary_folder("kolvane-desktop-")
    screen = Screen(display)
    pal = known_palette()
    folder = os.path.join(os.fsencode(work), b"program")
    os.mkdir(folder)
    shutil.copy(program, os.path.join(folder, b"kolvane"))
    with open(os.path.join(folder, b"nes.pal"), "wb") as f:
        f.write(pal)
    roms = os.path.join(os.fsencode(work), b"roms")
    os.mkdir(roms)
    rom = os.path.join(roms, b"game.nes")
    image = bytes((i * 5) % 0x40 for i in range(1000))
    with open(rom, "wb") as f:
        f.write(image)

    check_standard_keys(screen, folder, work, pal, rom, image)
    check_drops(screen, folder, work, pal, roms)
    check_style_option(screen, folder, work, pal, rom, image)
    return 0


if __name__ == "__main__":
    sys.exit(main())

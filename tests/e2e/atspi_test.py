#!/usr/bin/python3
"""Kolvane as a screen reader sees it: the program in a real X window under Xvfb, its
accessibility tree read over the AT-SPI bus, and an edit made through accessible actions alone.

Usage: dbus-run-session -- atspi_test.py PROGRAM

Starts Xvfb and the AT-SPI bus, opens a file given on the command line, walks the tree and
checks the names, roles and actions of the grid, its cells, the swatches, the offset column, the
scroll bar and the selection display; then focuses a cell, presses it, presses a swatch, OK and
Save, all as accessible actions, and checks the file's bytes. Exits 77 (skipped) only where no X
server can be started.
"""
import os
import subprocess
import sys
import time

import pyatspi

import processes
from e2e_test import Failure, expect, own_display, program_folder, runs_as_a_test, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def needs_launcher():
    if not os.path.exists(LAUNCHER):
        raise Failure(f"{LAUNCHER} is missing; scripts/setup.sh installs at-spi2-core")


def walk(node, depth=0):
    """Every accessible under `node`, breadth first, stopping at 5,000."""
    queue, seen = [node], 0
    while queue and seen < 5000:
        current = queue.pop(0)
        seen += 1
        yield current
        try:
            queue.extend(current[i] for i in range(current.childCount))
        except Exception:  # a node that went away while being read
            continue


def find(root, role, name=None):
    for node in walk(root):
        try:
            if node.getRole() == role and (name is None or node.name == name):
                return node
        except Exception:
            continue
    return None


def action_names(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def act(node, wanted):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == wanted.lower():
            action.doAction(i)
            return
    raise Failure(f"{node.name!r} has no action {wanted!r} (has {action_names(node)})")


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def step_what_the_palette_and_the_offsets_say(app, table):
    """The offset column reads the page's offsets and says when they change; the palette dialog
    names the byte it edits, checks the swatch of its colour, and follows a pick."""
    from gi.repository import GLib

    column = wait_for(lambda: next((n for n in walk(app) if n.name.startswith("Offsets")), None),
                      "the offset column")
    expect(column.name == "Offsets 0x00000000 to 0x00000090",
           f"the offset column reads its offsets ({column.name!r})")
    renamed = []

    def on_name(event):
        if event.source == column:
            renamed.append(event.source.name)
    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    try:
        bar = find(app, pyatspi.ROLE_SCROLL_BAR, "Pages")
        bar.queryValue().currentValue = 1

        def told():
            while GLib.MainContext.default().iteration(False):
                pass
            return column.name == "Offsets 0x000000A0 to 0x00000130" and renamed
        wait_for(told, "the offset column's new name, and an event for it", seconds=20)
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:  # any second event for the same change
            GLib.MainContext.default().iteration(False)
            time.sleep(0.01)
        expect(renamed == ["Offsets 0x000000A0 to 0x00000130"],
               f"a page change renames the offset column, and says so once ({renamed})")
    finally:
        pyatspi.Registry.deregisterEventListener(on_name, "object:property-change:accessible-name")

    # The cell for offset 0xA2 (colour 22) opens the dialog.
    act(table.getAccessibleAt(0, 2), "Press")
    says = "Byte 0x000000A2, colour 22"
    dialog = wait_for(lambda: next((n for n in walk(app) if n.getRole() == pyatspi.ROLE_DIALOG
                                    and n.getState().contains(pyatspi.STATE_SHOWING)), None),
                      "the palette dialog shown")
    expect(dialog.description == says, f"the dialog says what it edits ({dialog.description!r})")
    preview = wait_for(lambda: next((n for n in walk(dialog) if n.name == says), None),
                       "the preview named after the byte")
    expect(preview.getRole() == pyatspi.ROLE_IMAGE,
           f"the preview is named after the byte ({preview.getRoleName()})")
    swatches = [find(dialog, pyatspi.ROLE_CHECK_BOX, f"Colour {i:02X}") for i in range(64)]
    expect(all(s is not None for s in swatches), "the dialog has its 64 swatches by name")
    expect([i for i, s in enumerate(swatches) if checked(s)] == [0x22],
           "only the swatch of the byte's colour is checked")
    # What a screen reader hears on a pick: the swatch's checked state changing to true.
    told = []

    def on_checked(event):
        told.append((event.source.name, event.detail1))
    pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
    try:
        act(swatches[0x16], "Press")

        def picked():
            while GLib.MainContext.default().iteration(False):
                pass
            return (checked(swatches[0x16]) and not checked(swatches[0x22])
                    and ("Colour 16", 1) in told)
        wait_for(picked, "the picked swatch checked, and an event saying so", seconds=20)
    finally:
        pyatspi.Registry.deregisterEventListener(on_checked, "object:state-changed:checked")
    expect(("Colour 16", 1) in told and ("Colour 22", 0) in told,
           f"a screen reader is told the pick checked and the colour before unchecked ({told})")
    expect([i for i, s in enumerate(swatches) if checked(s)] == [0x16],
           "the pick is the one swatch checked")
    wait_for(lambda: preview.name == "New colour 16", "the preview named after the pick")
    expect(True, "the preview follows the pick (New colour 16)")
    act(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel"), "Press")
    wait_for(lambda: not dialog.getState().contains(pyatspi.STATE_SHOWING), "the dialog closed")


def application():
    """The program on the accessibility bus, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop[i]
        if app is not None and app.name.lower() == "kolvane":
            return app
    return None


def save_until(save, path, expected, what):
    """Presses the Save button until the file at `path` holds `expected`: a press the program
    takes before its last change has landed writes what it had then."""
    def saved():
        act(save, "Press")
        time.sleep(0.2)
        with open(path, "rb") as f:
            return f.read() == bytes(expected)
    wait_for(saved, what, seconds=30)


def start_on_the_bus(program, work, display, *arguments):
    """Starts the accessibility bus and the program, a copy beside the known palette in `work`,
    with `arguments`; gives the program as the bus shows it."""
    env = dict(os.environ, DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=work)
    # The launcher starts the accessibility bus's dbus-daemon outside its own process group;
    # ended with SIGTERM the launcher ends it, and what is left carries the run's token.
    processes.start([LAUNCHER, "--launch-immediately"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = program_folder(program, work)
    app_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    processes.start([os.path.join(folder, "kolvane"), *arguments], env=app_env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_for(application, "Kolvane on the accessibility bus")


@runs_as_a_test
def main():
    program = os.path.abspath(sys.argv[1])
    processes.install()
    needs_launcher()
    display = own_display()
    work = processes.temporary_folder("kolvane-atspi-")
    rom = os.path.join(work, "game.nes")
    original = bytes(i % 0x40 for i in range(1000))
    with open(rom, "wb") as f:
        f.write(original)
    app = start_on_the_bus(program, work, display, rom)
    grid = wait_for(lambda: find(app, pyatspi.ROLE_TABLE, "Bytes"), "the grid as a table")

    table = grid.queryTable()
    expect(table.nRows == 10 and table.nColumns == 16,
           f"the grid is a table of 10 rows and 16 columns ({table.nRows} x {table.nColumns})")
    cell = table.getAccessibleAt(2, 5)
    expect(cell.name == "25", f"cell 2, 5, away from the cursor, reads its value ({cell.name})")
    names = [n.lower() for n in action_names(cell)]
    expect("press" in names and "setfocus" in names, f"a cell can be focused and pressed ({names})")
    expect(find(app, pyatspi.ROLE_SCROLL_BAR, "Pages") is not None, "the scroll bar is Pages")
    expect(any(node.name.startswith("Offsets") for node in walk(app)),
           "the offset column is Offsets")
    expect(any(node.name.startswith("Colour of the selected byte") for node in walk(app)),
           "the selection display's swatch is named")

    # An edit by accessible actions alone: focus the cell for offset 5 and press it.
    target = table.getAccessibleAt(0, 5)
    act(target, "SetFocus")
    wait_for(lambda: target.getState().contains(pyatspi.STATE_SELECTED),
             "the focused cell selected")
    expect(True, "focusing a cell selects it")
    act(target, "Press")
    swatch = wait_for(lambda: find(app, pyatspi.ROLE_CHECK_BOX, "Colour 16"),
                      "the palette dialog's swatch Colour 16")
    expect("press" in [n.lower() for n in action_names(swatch)], "a swatch is a button")
    act(swatch, "Press")
    ok = find(app, pyatspi.ROLE_PUSH_BUTTON, "Ok")
    expect(ok is not None, "the palette dialog's Ok button")
    act(ok, "Press")
    save = wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Save"), "the Save button")
    expected = bytearray(original)
    expected[5] = 0x16

    save_until(save, rom, expected, "the file saved with the edit")
    expect(True, "the edit made through accessible actions is in the file")
    step_what_the_palette_and_the_offsets_say(app, table)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""While a modal dialog is shown, nothing reaches the main window through the accessibility
interface either: the program in a real X window, driven over the AT-SPI bus alone.

Usage: dbus-run-session -- atspi_modal_test.py PROGRAM

Opens file A from the command line and, through accessible actions, the palette dialog on its
byte 0; the press is answered at once. While the dialog is open, every action of the main window
is tried (File > Open with file B, Save, Quit, Goto, Find, About, the scroll bar's value, a cell's
focus, and 30 presses of a cell) and each must do nothing. Then a swatch, OK and Save: A holds the
one edit, and B is untouched. Exits 77 (skipped) only where no X server can be started.
"""
import os
import sys
import time

import pyatspi

from atspi_test import act, application, find, needs_launcher, save_until, start_on_the_bus
import processes
from e2e_test import expect, own_display, runs_as_a_test, wait_for


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def windows(app):
    """The names of the program's windows on screen."""
    names = []
    for i in range(app.childCount):
        child = app[i]
        if child is not None and showing(child):
            names.append((child.getRoleName(), child.name))
    return sorted(names)


@runs_as_a_test
def main():
    processes.install()
    program = os.path.abspath(sys.argv[1])
    needs_launcher()
    display = own_display()
    work = processes.temporary_folder("kolvane-atspi-modal-")
    a, b = os.path.join(work, "a.nes"), os.path.join(work, "b.nes")
    original_a = bytes(i % 0x40 for i in range(1000))
    original_b = bytes([0x21] * 500)
    for path, content in ((a, original_a), (b, original_b)):
        with open(path, "wb") as f:
            f.write(content)
    app = start_on_the_bus(program, work, display, a)
    grid = wait_for(lambda: find(app, pyatspi.ROLE_TABLE, "Bytes"), "the grid as a table")
    table = grid.queryTable()
    items = {name: wait_for(lambda n=name: find(app, pyatspi.ROLE_MENU_ITEM, n), name)
             for name in ("Open...", "Save...", "Quit", "Goto", "Find", "About")}
    save = find(app, pyatspi.ROLE_PUSH_BUTTON, "Save")
    bar = find(app, pyatspi.ROLE_SCROLL_BAR, "Pages")
    expect(save is not None and bar is not None, "the Save button and the scroll bar")
    alone = windows(app)

    # The press that opens the dialog is answered before the dialog blocks the program.
    first = table.getAccessibleAt(0, 0)
    act(first, "SetFocus")
    began = time.monotonic()
    act(first, "Press")
    answered = time.monotonic() - began
    expect(answered < 2, f"the press that opens the dialog is answered at once ({answered:.2f} s)")
    swatch = wait_for(lambda: find(app, pyatspi.ROLE_CHECK_BOX, "Colour 16"),
                      "the palette dialog's swatch Colour 16")
    with_dialog = wait_for(lambda: (lambda w: len(w) == len(alone) + 1 and w)(windows(app)),
                           "the palette dialog on screen")
    mtime = os.stat(a).st_mtime_ns

    # Every action of the main window, while the dialog is modal.
    for name, item in items.items():
        began = time.monotonic()
        act(item, "Press")
        expect(time.monotonic() - began < 2, f"{name} is answered at once")
    act(save, "Press")
    bar.queryValue().currentValue = 4
    act(table.getAccessibleAt(2, 5), "SetFocus")
    for _ in range(30):
        act(table.getAccessibleAt(0, 1), "Press")
    time.sleep(2)  # what was queued or animated has run by now
    expect(windows(app) == with_dialog,
           f"no window opened and none closed while the dialog is modal ({windows(app)})")
    expect(application() is not None, "Quit did nothing")
    expect(bar.queryValue().currentValue == 0, "the scroll bar kept its value")
    expect(first.getState().contains(pyatspi.STATE_SELECTED)
           and not table.getAccessibleAt(2, 5).getState().contains(pyatspi.STATE_SELECTED),
           "the selected cell is still the one the dialog was opened on")
    expect(os.stat(a).st_mtime_ns == mtime, "Save wrote nothing")

    # The dialog's own work goes on: swatch 16 and OK edit A's byte 0, and Save writes A.
    act(swatch, "Press")
    act(find(app, pyatspi.ROLE_PUSH_BUTTON, "Ok"), "Press")
    wait_for(lambda: windows(app) == alone, "the palette dialog closed")
    time.sleep(1)
    expect(windows(app) == alone, "none of the 30 presses opened the dialog again")
    expected = bytearray(original_a)
    expected[0] = 0x16

    save_until(save, a, expected, "A saved with its one edit")
    expect(True, "the edit landed in A, at the byte the dialog was opened on")
    with open(b, "rb") as f:
        expect(f.read() == original_b, "B is untouched")
    return 0


if __name__ == "__main__":
    sys.exit(main())

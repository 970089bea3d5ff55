#!/usr/bin/python3
"""What a blind user hears: an edit made with the keyboard alone while GNOME's Orca, in its
default settings, reads the program, checked against what Orca says.

Usage: dbus-run-session -- orca_test.py PROGRAM

Starts Xvfb, a window manager (without one no window gets the keyboard focus), the AT-SPI bus
with screen reading switched on, speech-dispatcher with its silent module, and Orca writing a
debug log whose SPEECH OUTPUT lines are what it says. Then Tab to the grid, arrows, Page Down and
Up, Enter, the swatches, Space, Enter and Alt+S, each step checked against the speech it drew,
and the file against the one byte edited. Every process it starts is ended on every path.
Exits 77 (skipped) where Orca, openbox or an X server is missing.
"""
import os
import re
import shutil
import subprocess
import sys

import processes
from e2e_test import Failure, Skipped, expect, own_display, program_folder, runs_as_a_test, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
NEEDED = ["orca", "openbox", "speech-dispatcher", "xdotool", "dbus-send"]

# Orca writes its debug log through a buffer of its own, so what it has said may wait there
# unread: it is started with that one file opened line-buffered.
ORCA = """
import builtins, runpy, shutil, sys
log = sys.argv[1]
real_open = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode and not args and "buffering" not in kwargs:
        return real_open(file, mode, 1, **kwargs)
    return real_open(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv = ["orca", "--debug-file=" + log]
runpy.run_path(shutil.which("orca"), run_name="__main__")
"""


class Speech:
    """The SPEECH OUTPUT lines of Orca's debug log, read as they come."""

    def __init__(self, path):
        self.path = path
        self.heard = []
        self.read = 0

    def _take(self):
        try:
            with open(self.path, "r", errors="replace") as log:
                log.seek(self.read)
                text = log.read()
                # Only whole lines; the rest is read next time.
                end = text.rfind("\n") + 1
                self.read += len(text[:end].encode(errors="replace"))
                for line in text[:end].splitlines():
                    match = re.search(r"SPEECH OUTPUT: '(.*)'\s*\{'established", line)
                    if match:
                        self.heard.append(match.group(1))
        except FileNotFoundError:
            pass

    def mark(self):
        self._take()
        return len(self.heard)

    def since(self, mark):
        self._take()
        return self.heard[mark:]

    def wait(self, mark, wanted, what, seconds=20):
        """Waits until Orca has said `wanted` (a regular expression) since `mark`."""
        pattern = re.compile(wanted)
        try:
            return wait_for(lambda: any(pattern.search(s) for s in self.since(mark)), what,
                            seconds=seconds)
        except Failure:
            raise Failure(f"{what}: Orca said {self.since(mark)!r}")


@runs_as_a_test
def main():
    processes.install()
    program = os.path.abspath(sys.argv[1])
    missing = [tool for tool in NEEDED if shutil.which(tool) is None]
    if not os.path.exists(LAUNCHER):
        missing.append(LAUNCHER)
    if missing:
        raise Skipped(f"Orca's test needs {', '.join(missing)} (scripts/setup.sh installs them)")
    display = own_display()
    work = processes.temporary_folder("kolvane-orca-")
    runtime = os.path.join(work, "run")
    try:
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config", "speech-dispatcher"))
        os.mkdir(runtime, 0o700)
        # Speech goes nowhere: speech-dispatcher's silent module, and libao's null driver.
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                    'AudioOutputMethod "libao"\n')
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        env.pop("QT_QPA_PLATFORM", None)

        def start(*command, **kwargs):
            return processes.start(list(command), env=kwargs.pop("env", env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)

        start("openbox")
        start(LAUNCHER, "--launch-immediately")
        # A desktop's session tells the bus that a screen reader runs, and Qt then turns its
        # bridge on without being asked.
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
             "string:ScreenReaderEnabled", "variant:boolean:true"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
            "the accessibility bus")
        speech = Speech(os.path.join(work, "orca.log"))
        start("/usr/bin/python3", "-c", ORCA, speech.path)
        speech.wait(0, "Screen reader on", "Orca started", seconds=60)

        folder = program_folder(program, work)
        rom = os.path.join(work, "game.nes")
        original = bytes(i % 0x40 for i in range(1000))
        with open(rom, "wb") as f:
            f.write(original)

        mark = speech.mark()
        start(os.path.join(folder, "kolvane"), rom, env=dict(env, QT_QPA_PLATFORM="xcb"))
        speech.wait(mark, r"^Kolvane frame", "the main window read")
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Kolvane$"], env=env,
            capture_output=True, text=True).stdout.split(), "the main window")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, check=False)

        def keys(*names):
            mark = speech.mark()
            subprocess.run(["xdotool", "key", "--delay", "100", *names], env=env, check=True)
            return mark

        def step(names, wanted, what):
            if isinstance(names, str):
                names = [names]
            speech.wait(keys(*names), wanted, what)
            expect(True, what)

        # The offset column has the focus first; Tab enters the grid on the cursor's byte.
        step("Tab", r"^0x00000000, 00\.$", "Tab into the grid speaks the cursor's cell")
        step(["Right", "Right"], r"^0x00000002, 02\.$", "an arrow speaks the next cell")
        step("Page_Down", r"^0x000003C2, 02\.$", "Page Down speaks the byte now under the cursor")
        step("Page_Up", r"^0x00000002, 02\.$", "Page Up speaks the byte now under the cursor")
        step("Return", r"Byte 0x00000002, colour 02",
             "the palette dialog says which byte it edits and its value")
        # From the preview: Tab to swatch 0, six to the right and one down is swatch 16.
        step(["Tab", *["Right"] * 6, "Down"], r"Colour 16", "the swatch is read")
        step("space", r"checked", "Space on the swatch speaks it checked")
        step("Return", r"^0x00000002, 16\.$", "OK returns to the edited cell with its new value")

        expected = bytearray(original)
        expected[2] = 0x16
        keys("alt+s")

        def saved():
            with open(rom, "rb") as f:
                return f.read() == bytes(expected)
        wait_for(saved, "the file saved with the one byte edited")
        expect(True, "the file changed in exactly the edited byte")
        return 0
    except Failure:
        if os.environ.get("KOLVANE_ORCA_LOG"):
            shutil.copy(os.path.join(work, "orca.log"), os.environ["KOLVANE_ORCA_LOG"])
        raise


if __name__ == "__main__":
    sys.exit(main())

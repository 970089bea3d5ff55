#!/usr/bin/env python3
"""The real-window tests' process handling (processes.py), one row per way a test can end: a
test leaves none of the processes it started, nor its temporary folder, however it ends.

Usage: processes_test.py

Each row runs a small test in a child Python. It calls install(), starts through start() a
shell that starts a child in a session of its own and ends at once, leaving it orphaned (as
the accessibility bus's dbus-daemon, outside its launcher's group, outlives a launcher that was
killed), makes a temporary folder, reports the two process IDs, its token and the folder, and
then ends in the row's way. The row passes when both processes, every process carrying the
token, and the folder are gone within 10 s.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

import processes

HERE = os.path.dirname(os.path.abspath(__file__))


def scenario(way):
    seconds = 1 if way == "outOfTime" else processes.DEADLINE_SECONDS
    processes.install(seconds=seconds)
    # The shell ends at once, leaving its child orphaned, outside the shell's group and session.
    shell = processes.start(["sh", "-c", "setsid sleep 1000 >/dev/null & echo $!"],
                            stdout=subprocess.PIPE, text=True)
    escaped = int(shell.stdout.readline())
    folder = processes.temporary_folder("kolvane-processes-")
    print(processes._token, shell.pid, escaped, folder, flush=True)
    if way == "raises":
        raise RuntimeError("a test that raises")
    if way == "passes":
        processes.end_all()
        return 0
    time.sleep(1000)  # until a signal, the alarm or a kill ends it
    return 0


def descendants(pid):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            children.setdefault(parent, []).append(int(name))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def kill_tree(pid):
    """As CTest ends a test that ran out of time: every process below it stopped, then killed,
    deepest first, then the test itself."""
    os.kill(pid, signal.SIGSTOP)
    for child in reversed(descendants(pid)):
        try:
            os.kill(child, signal.SIGSTOP)
            os.kill(child, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os.kill(pid, signal.SIGKILL)


def gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


# (way, what ends the test: None when it ends by itself, else a signal sent to it alone or
# "tree", CTest's kill of its whole tree)
ROWS = [
    ("passes", None),
    ("raises", None),
    ("outOfTime", None),
    ("terminated", signal.SIGTERM),
    ("interrupted", signal.SIGINT),
    ("hungUp", signal.SIGHUP),
    ("killed", signal.SIGKILL),
    ("treeKilledByCTest", "tree"),
]


def run_row(way, ender):
    test = subprocess.Popen([sys.executable, __file__, "--scenario", way], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    pids, folder = [], None
    try:
        token, shell, escaped, folder = test.stdout.readline().split()
        pids = [int(shell), int(escaped)]
        if ender == "tree":
            kill_tree(test.pid)
        elif ender is not None:
            test.send_signal(ender)
        try:
            test.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return ["the test itself, which did not end"]
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not (
                all(gone(pid) for pid in pids) and not processes.carriers(token)
                and not os.path.exists(folder)):
            time.sleep(0.05)
        left = sorted(set([pid for pid in pids if not gone(pid)] + processes.carriers(token)))
        return left + ([folder] if os.path.exists(folder) else [])
    finally:
        if test.poll() is None:
            test.kill()
            test.wait()
        for pid in pids:  # leave nothing behind when the handling is at fault
            if not gone(pid):
                os.kill(pid, signal.SIGKILL)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--scenario":
        return scenario(sys.argv[2])
    failed = 0
    for way, ender in ROWS:
        left = run_row(way, ender)
        if left:
            failed += 1
            print(f"FAIL: {way}: still there: {left}")
        else:
            print(f"ok: {way}: nothing left")
    print(f"{len(ROWS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

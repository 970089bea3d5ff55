"""Ending what a real-window test started, also what started itself on the way."""
import os
import signal
import subprocess
import time


def end_all(processes, runtime):
    """Ends each process group started here, then whatever else still runs with this run's
    runtime folder (speech-dispatcher and the accessibility bus start themselves)."""
    for process in reversed(processes):
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    for process in processes:
        try:
            process.wait(max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    marker = ("XDG_RUNTIME_DIR=" + runtime).encode()
    for _ in range(2):
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGKILL)
            except (OSError, ProcessLookupError):
                continue
        time.sleep(0.2)


def end_on_signals(seconds=270):
    """Turns SIGTERM, SIGINT and SIGHUP into an exit that runs the test's own cleanup, and
    ends the test by itself after `seconds`, before CTest's limit would kill it outright."""
    def leave(number, frame):
        raise SystemExit(f"ended by signal {number}")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(number, leave)
    signal.alarm(seconds)

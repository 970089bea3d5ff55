"""Every process a real-window test starts ends with the test: when it passes, fails, raises,
runs past its own time limit, is stopped with SIGTERM, SIGINT or SIGHUP, or is killed outright.

- A test calls install() first. That puts a token of this run in the environment, which every
  process started afterwards inherits however far down: the X server, the accessibility bus
  launcher, the bus daemon it starts (which leaves the launcher's process group and outlives a
  killed launcher), the registry daemon that bus starts, the editor, xdotool. At the end every
  process whose environment holds the token is ended and reaped: asked with SIGTERM (so the X
  server removes its lock and the launcher ends its bus), then killed.
- The test process becomes a child subreaper: what is orphaned below it (the bus daemon of a
  dead launcher) is handed to it rather than to init, so it stays in the test's process tree,
  the tree that CTest's timeout stops and kills whole.
- A guardian process, forked by install() and kept outside the test's process tree, waits for
  the test process to end, however it ends (SIGKILL too, or CTest killing the tree), and then ends every process still carrying the token and removes the folders
  made with temporary_folder().
- SIGTERM, SIGINT and SIGHUP raise SystemExit, so `finally` blocks and atexit handlers run; an
  alarm fails the test before the suite's own limit for it (300 s) is reached.
"""
import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

TOKEN_NAME = "KOLVANE_E2E_RUN"
PR_SET_CHILD_SUBREAPER = 36
# Below the suite's 300 s limit, with room left to end everything.
DEADLINE_SECONDS = 240

_started = []
_guardian = None  # (the write end of the pipe it waits on, the read end of one it holds)
_token = None


def install(seconds=DEADLINE_SECONDS):
    """Sets up the ending of everything this test will start; call it before starting any."""
    global _token, _guardian
    if _token is not None:
        return
    _token = uuid.uuid4().hex
    os.environ[TOKEN_NAME] = _token
    read_end, write_end = os.pipe()
    done_read, done_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        # Orphaned in a session of its own, the guardian is outside the test's process tree,
        # and outlives CTest killing that tree.
        os.setsid()
        if os.fork() == 0:
            _guard(read_end, write_end, done_read)
        os._exit(0)
    os.waitpid(pid, 0)
    os.close(read_end)
    os.close(done_write)
    _guardian = (write_end, done_read)
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, _stop)
    signal.signal(signal.SIGALRM, _out_of_time)
    signal.alarm(seconds)
    atexit.register(end_all)


def start(args, **kwargs):
    """Popen, in a session of its own (so its whole process group can be ended), recorded to be
    ended by end_all()."""
    process = subprocess.Popen(args, start_new_session=True, **kwargs)
    _started.append(process)
    return process


def end(process, grace=5):
    """Ends one started process and its process group: SIGTERM, then SIGKILL after `grace`
    seconds; waits for it. What of its group outlives it still carries the token."""
    # Until it is reaped its process ID cannot be taken by another, so its group is its own.
    if process.poll() is None:
        _signal_group(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            _signal_group(process.pid, signal.SIGKILL)
            process.wait()


def end_all():
    """Ends, in reverse order of starting, every process start() started, then every process
    still carrying this run's token, and reaps them all; then lets the guardian go."""
    global _guardian
    if _token is None:
        return
    signal.alarm(0)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_IGN)
    while _started:
        end(_started.pop())
    _end_carriers(_token, {os.getpid()}, _reap_children)
    if _guardian is not None:
        write_end, done_read = _guardian
        _guardian = None
        os.close(write_end)  # the guardian removes the folders, finds nothing left, and ends
        while os.read(done_read, 1):
            pass
        os.close(done_read)
    _reap_children()
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def ends_what_it_starts(main):
    """Wraps a test's main: when it returns or raises, end_all() ends every process it started
    and removes the folders it made with temporary_folder()."""
    def run(*args, **kwargs):
        try:
            return main(*args, **kwargs)
        finally:
            end_all()
    return run


def _guard(read_end, write_end, done_read):
    """The guardian: waits until the test process has ended, then ends what carries the token
    and removes the test's folders. It holds the other pipe's write end until it exits."""
    try:
        os.close(write_end)
        os.close(done_read)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # Hold none of the test's output open, so whoever reads it sees it end with the test.
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        folders = b""
        while chunk := os.read(read_end, 4096):
            folders += chunk
        _end_carriers(_token, {os.getpid()}, lambda: None)
        for folder in folders.split(b"\n"):
            if folder:
                _remove_folder(folder.decode())
    finally:
        os._exit(0)


def temporary_folder(prefix):
    """A new folder under the temporary folder, which the guardian removes should the test
    itself not live to."""
    folder = tempfile.mkdtemp(prefix=prefix)
    if _guardian is not None:
        os.write(_guardian[0], folder.encode() + b"\n")
    return folder


def _remove_folder(folder):
    """Removes a folder made by temporary_folder(), never while anything is mounted in it."""
    with open("/proc/self/mounts") as f:
        points = [line.split()[1] for line in f]
    if any(point == folder or point.startswith(folder + "/") for point in points):
        return
    shutil.rmtree(folder, ignore_errors=True)


def _stop(number, frame):
    raise SystemExit(128 + number)


def _out_of_time(number, frame):
    print(f"FAIL: the test ran past its own limit of {DEADLINE_SECONDS} s", flush=True)
    raise SystemExit(1)


def _signal_group(pid, number):
    try:
        os.killpg(pid, number)
    except (ProcessLookupError, PermissionError):
        pass


def _reap_children():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def carriers(token, exclude=()):
    """The processes, not yet ended, whose environment holds TOKEN_NAME=token."""
    wanted = f"{TOKEN_NAME}={token}".encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in exclude:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{name}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if wanted in environ and state != b"Z":
            found.append(int(name))
    return found


def _end_carriers(token, exclude, reap, grace=5):
    for number in (signal.SIGTERM, signal.SIGKILL):
        deadline = time.monotonic() + grace
        for pid in carriers(token, exclude):
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass
        while carriers(token, exclude) and time.monotonic() < deadline:
            reap()
            time.sleep(0.05)
        reap()
        if not carriers(token, exclude):
            return
    left = carriers(token, exclude)
    if left:
        print(f"could not end processes {left}", file=sys.stderr, flush=True)

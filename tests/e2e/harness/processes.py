"""Starting helper processes tagged with a session token, and ending all of them afterwards.

Everything a test session starts carries the token in its environment, so processes that were
started on its behalf (the accessibility bus, an application the presenter reopened) can be
found and ended by their id even when they were reparented away from the test.
"""
import os
import signal
import subprocess
import time
from pathlib import Path

TOKEN_VARIABLE = "KESTROVA_E2E_SESSION"


def tagged_processes(token):
    marker = ("%s=%s" % (TOKEN_VARIABLE, token)).encode() + b"\0"
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            environ = (entry / "environ").read_bytes() + b"\0"
        except OSError:
            continue
        if b"\0" + marker in b"\0" + environ:
            found.append(int(entry.name))
    return found


def end_tagged_processes(token):
    for pid in tagged_processes(token):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def process_state(pid):
    """The one-letter state from /proc (R, S, Z, ...), or None when the process is gone."""
    try:
        stat = Path("/proc/%d/stat" % pid).read_text()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2]


def is_running(pid):
    state = process_state(pid)
    return state is not None and state not in ("Z", "X")


def stop(process, grace=3.0):
    """Ends a child: SIGTERM, then SIGKILL after the grace period; always reaps it."""
    if process.poll() is not None:
        return process.returncode
    process.terminate()
    try:
        return process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def end_process_group(process, grace=3.0):
    """Ends a child started in a session of its own, and what it started, by its process group id:
    SIGTERM to the group, then SIGKILL to what is left of it after the grace period; reaps the child."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    if process.poll() is None:
        process.wait(grace)
    return process.returncode


def wait_exit(process, timeout, what=None):
    """The exit status, or an assertion failure if the process is still running after timeout."""
    started = time.monotonic()
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s still running after %.1f s"
                             % (what or "process %d" % process.pid, time.monotonic() - started))


PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Orphans of the processes a test starts become this process's children instead of init's.

    An application the presenter reopened is orphaned when the presenter exits; init does not
    reap in some containers, and the test wants to see that process's state anyway.
    """
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap_orphans():
    """Collects exited adopted orphans. Call only when no subprocess.Popen of this process is running."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return

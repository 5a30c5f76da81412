"""Running scripts/scenario-driver, the installer's and the application's side, from a test."""
from pathlib import Path

from .desktop import SYSTEM_PYTHON
from .presenter import REPO_ROOT
from .waiting import STARTUP_TIMEOUT, wait_for

DRIVER = REPO_ROOT / "scripts" / "scenario-driver"


def driver_argv(session_dir, *scenario, command=(), wait_ready=STARTUP_TIMEOUT):
    argv = [SYSTEM_PYTHON, str(DRIVER), "--session-dir", str(session_dir)]
    if wait_ready is not None:
        argv += ["--wait-ready", str(wait_ready)]
    argv += [str(word) for word in scenario]
    if command:
        argv += ["--", *[str(word) for word in command]]
    return argv


def start_driver(desktop, session_dir, *scenario, command=(), wait_ready=STARTUP_TIMEOUT):
    """Starts the driver in the desktop; by default it first waits for presenter-ready."""
    return desktop.spawn(driver_argv(session_dir, *scenario, command=command, wait_ready=wait_ready),
                         log_name="scenario-driver")


def child_of(process, timeout=STARTUP_TIMEOUT):
    """The pid of the one child the process started (the presenter, for a driver given a command)."""
    children = Path("/proc/%d/task/%d/children" % (process.pid, process.pid))
    return wait_for(lambda: [int(pid) for pid in children.read_text().split()], timeout,
                    what="a child of %d" % process.pid)[0]

"""A private headless desktop: an X server, a runtime dir, a session bus and an accessibility agent.

Each test gets its own, so tests run in parallel without seeing each other's windows or bus names.
"""
import os
import select
import subprocess
import uuid
from pathlib import Path

from . import processes
from .accessibility import AccessibilityAgent
from .waiting import STARTUP_TIMEOUT

SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, which has gi and pyatspi
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800

# Variables that would connect a test's processes to the caller's desktop or change how GTK starts.
INHERITED_VARIABLES_REMOVED = (
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
    "NO_AT_BRIDGE", "GTK_MODULES", "GDK_SCALE", "GDK_DPI_SCALE", "GTK_THEME", "LANGUAGE", "LC_ALL",
)


def read_line(stream_fd, timeout, what):
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([stream_fd], [], [], timeout)
        if not ready:
            raise RuntimeError("%s did not answer within %.0f s" % (what, timeout))
        chunk = os.read(stream_fd, 256)
        if not chunk:
            raise RuntimeError("%s ended before answering" % what)
        data += chunk
    return data.decode().strip()


class Desktop:
    def __init__(self, root):
        self.root = Path(root)
        self.token = uuid.uuid4().hex
        self.env = None
        self.display = None
        self.agent = None
        self._xvfb = None
        self._bus = None
        self._children = []

    def start(self):
        self.root.mkdir(parents=True, exist_ok=True)
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in INHERITED_VARIABLES_REMOVED and not k.startswith("LC_")}
        env.update(LANG="C.UTF-8", GDK_BACKEND="x11", XDG_RUNTIME_DIR=str(runtime))
        env[processes.TOKEN_VARIABLE] = self.token
        self.env = env
        self._start_x_server()
        self._start_session_bus()
        # The agent activates the accessibility bus and registry, so they are up before the program.
        self.agent = AccessibilityAgent(self.spawn([SYSTEM_PYTHON, str(Path(__file__).with_name("atspi_agent.py"))],
                                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, log_name="atspi-agent"))
        self.agent.wait_ready(STARTUP_TIMEOUT)
        return self

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        try:
            # Own process group: the X server must survive a signal sent to a test's process group.
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT),
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), env=self.env, stdin=subprocess.DEVNULL,
                stdout=self._log("xvfb"), stderr=subprocess.STDOUT, start_new_session=True)
            os.close(write_end)
            write_end = None
            self.display = ":" + read_line(read_end, STARTUP_TIMEOUT, "Xvfb")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DISPLAY"] = self.display

    def _start_session_bus(self):
        # DISPLAY is already set: the accessibility bus launcher inherits the bus's environment.
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=self._log("session-bus"), start_new_session=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(self._bus.stdout.fileno(), STARTUP_TIMEOUT, "dbus-daemon")

    def _log(self, name):
        return open(self.root / ("%s.log" % name), "ab")

    def spawn(self, argv, log_name=None, env=None, **popen_args):
        """Starts a process in this desktop; it is ended when the desktop stops."""
        if log_name is not None:
            log = self._log(log_name)
            popen_args.setdefault("stdout", log)
            popen_args.setdefault("stderr", log)
        popen_args.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=env or self.env, start_new_session=True, **popen_args)
        self._children.append(process)
        return process

    def run(self, argv, timeout=STARTUP_TIMEOUT, **run_args):
        """Runs a short command (xprop, import, ...) against this desktop's display."""
        return subprocess.run(argv, env=self.env, timeout=timeout, check=True, capture_output=True, **run_args)

    def stop(self):
        for process in reversed(self._children):
            if process is not None and process.poll() is None:
                processes.stop(process, grace=2.0)
        if self.agent is not None:
            self.agent.close()
        for process in (self._bus, self._xvfb):
            if process is not None:
                processes.stop(process, grace=2.0)
        processes.end_tagged_processes(self.token)

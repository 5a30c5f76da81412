"""A private X server and session bus for one test, and the processes started on them."""
import os
import select
import signal
import subprocess
import time
from pathlib import Path

STARTUP_TIMEOUT = 30

# Variables that would connect the test's processes to the caller's desktop or change how GTK draws.
REMOVED_VARIABLES = ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE", "GTK_MODULES", "GSETTINGS_BACKEND", "LANGUAGE", "LC_ALL")


def _read_line(fd, timeout, what):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise RuntimeError("%s did not answer within %d s" % (what, timeout))
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError("%s ended before answering" % what)
        data += chunk
    return data.decode().strip()


def end_process_group(process, grace=3.0):
    """Ends a process started in its own session, and what it started, by its process group id."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    if process.poll() is None:
        process.wait(timeout=grace)


class PrivateDesktop:
    """Xvfb with its own display number (chosen by the server), a runtime dir and a session bus."""

    def __init__(self, root, width=1280, height=800, black_root=False):
        self.root = Path(root)
        self.width, self.height, self.black_root = width, height, black_root
        self.env = None
        self._servers = []
        self._children = []

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.root.mkdir(parents=True, exist_ok=True)
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        config = self.root / "config"
        config.mkdir(exist_ok=True)
        env = {k: v for k, v in os.environ.items() if k not in REMOVED_VARIABLES and not k.startswith("LC_")}
        # A config home of the test's own: settings of the person running the tests stay out.
        env.update(LANG="C.UTF-8", GDK_BACKEND="x11", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=str(runtime),
                   XDG_CONFIG_HOME=str(config), XDG_CACHE_HOME=str(self.root / "cache"))
        self.env = env
        self._start_x_server()
        self._start_session_bus()

    def _log(self, name):
        return open(self.root / ("%s.log" % name), "ab")

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        arguments = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (self.width, self.height),
                     "-nolisten", "tcp", "-noreset"]
        if self.black_root:
            arguments.append("-br")
        try:
            server = subprocess.Popen(arguments, pass_fds=(write_end,), env=self.env, stdin=subprocess.DEVNULL,
                                      stdout=self._log("xvfb"), stderr=subprocess.STDOUT, start_new_session=True)
            self._servers.append(server)
            os.close(write_end)
            write_end = None
            self.env["DISPLAY"] = ":" + _read_line(read_end, STARTUP_TIMEOUT, "Xvfb")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_session_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=self._log("session-bus"), start_new_session=True)
        self._servers.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus.stdout.fileno(), STARTUP_TIMEOUT, "dbus-daemon")

    def spawn(self, argv, log_name, env=None, **popen_args):
        """Starts a process on this desktop in a session of its own; it is ended when the desktop stops."""
        log = self._log(log_name)
        popen_args.setdefault("stdout", log)
        popen_args.setdefault("stderr", log)
        process = subprocess.Popen([str(a) for a in argv], env=env or self.env, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **popen_args)
        self._children.append(process)
        return process

    def run(self, argv, timeout=STARTUP_TIMEOUT):
        """Runs a short tool (import, xwininfo, xdotool) against this display and returns its output."""
        return subprocess.run([str(a) for a in argv], env=self.env, timeout=timeout, check=True,
                              capture_output=True).stdout

    def windows_of(self, process):
        """The ids of the visible windows that the process has mapped, as xdotool finds them by _NET_WM_PID."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], env=self.env,
                               timeout=STARTUP_TIMEOUT, capture_output=True, text=True)
        return found.stdout.split() if found.returncode == 0 else []

    def stop(self):
        for process in reversed(self._children):
            end_process_group(process)
        for process in reversed(self._servers):
            end_process_group(process)

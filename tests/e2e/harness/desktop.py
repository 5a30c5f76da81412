"""A private headless desktop: an X server, a runtime dir, a session bus and an accessibility agent.

Each test gets its own, so tests run in parallel without seeing each other's windows or bus names.
The package, documentation and desktop suites use it too, mostly without the accessibility agent.
"""
import os
import select
import shutil
import tempfile
import subprocess
import uuid
from pathlib import Path

from . import processes, x11
from .accessibility import AccessibilityAgent
from .waiting import STARTUP_TIMEOUT, wait_for

# A private system bus for the desktops that ask one (GNOME Shell, Cinnamon and Budgie stop without
# a login manager to ask): it lets everyone in.
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, which has gi and pyatspi
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800

# Variables that would connect a test's processes to the caller's desktop or change how GTK starts.
INHERITED_VARIABLES_REMOVED = (
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
    "NO_AT_BRIDGE", "GTK_MODULES", "GDK_SCALE", "GDK_DPI_SCALE", "GTK_THEME", "GSETTINGS_BACKEND",
    "LANGUAGE", "LC_ALL",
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
    """Start with start() and end with stop(), or use it as a context manager.

    width and height set the screen; black_root paints the root window black (for telling a window
    that lets the screen show through). With accessibility=False no agent is started and GTK does
    not connect to the accessibility bus (NO_AT_BRIDGE=1).
    """

    def __init__(self, root, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, black_root=False, accessibility=True):
        self.root = Path(root)
        self.width, self.height, self.black_root = width, height, black_root
        self.accessibility = accessibility
        self.token = uuid.uuid4().hex
        self.env = None
        self.runtime = None
        self.display = None
        self.agent = None
        self._xvfb = None
        self._bus = None
        self._children = []

    def start(self):
        self.root.mkdir(parents=True, exist_ok=True)
        # Sockets live in the runtime dir and a socket's path holds at most 107 bytes, so the dir
        # is a short one under /tmp, whatever the length of the test's own folder.
        runtime = Path(tempfile.mkdtemp(prefix="kestrova-run-"))
        os.chmod(runtime, 0o700)
        (self.root / "runtime").symlink_to(runtime)
        config = self.root / "config"
        config.mkdir()
        env = {k: v for k, v in os.environ.items()
               if k not in INHERITED_VARIABLES_REMOVED and not k.startswith("LC_")}
        # A config and cache home of the desktop's own: settings of the person running the tests stay out.
        env.update(LANG="C.UTF-8", GDK_BACKEND="x11", XDG_RUNTIME_DIR=str(runtime),
                   XDG_CONFIG_HOME=str(config), XDG_CACHE_HOME=str(self.root / "cache"))
        self.runtime = runtime
        if not self.accessibility:
            env["NO_AT_BRIDGE"] = "1"
        env[processes.TOKEN_VARIABLE] = self.token
        self.env = env
        self._start_display_server()
        self._start_session_bus()
        if not self.accessibility:
            return self
        # The agent activates the accessibility bus and registry, so they are up before the program.
        self.agent = AccessibilityAgent(self.spawn([SYSTEM_PYTHON, str(Path(__file__).with_name("atspi_agent.py"))],
                                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, log_name="atspi-agent"))
        self.agent.wait_ready(STARTUP_TIMEOUT)
        return self

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()

    def _start_display_server(self):
        self._start_x_server()

    def _start_x_server(self):
        # -noreset: the server stays up (and keeps its state) when its last client disconnects.
        argv = ["Xvfb", "-screen", "0", "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"]
        if self.black_root:
            argv.append("-br")
        self._xvfb = self._start_x_server_process(argv, "xvfb")

    def _start_x_server_process(self, argv, name):
        """Starts an X server that picks its own display number (-displayfd) and exports it."""
        read_end, write_end = os.pipe()
        try:
            # Own process group: the X server must survive a signal sent to a test's process group.
            process = subprocess.Popen(
                [argv[0], "-displayfd", str(write_end), *argv[1:]],
                pass_fds=(write_end,), env=self.env, stdin=subprocess.DEVNULL,
                stdout=self._log(name), stderr=subprocess.STDOUT, start_new_session=True)
            os.close(write_end)
            write_end = None
            self.display = ":" + read_line(read_end, STARTUP_TIMEOUT, argv[0])
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DISPLAY"] = self.display
        return process

    def _start_session_bus(self):
        # DISPLAY is already set: the accessibility bus launcher inherits the bus's environment.
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=self._log("session-bus"), start_new_session=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(self._bus.stdout.fileno(), STARTUP_TIMEOUT, "dbus-daemon")

    def _start_system_bus(self):
        """Starts the private system bus; returns its process, which ends with the desktop's servers."""
        bus_socket = self.runtime / "system-bus"
        config = self.root / "system-bus.conf"
        config.write_text(SYSTEM_BUS_CONFIG % bus_socket)
        process = subprocess.Popen(
            ["dbus-daemon", "--config-file", str(config), "--nofork", "--nopidfile"], env=self.env,
            stdin=subprocess.DEVNULL, stdout=self._log("system-bus"), stderr=subprocess.STDOUT, start_new_session=True)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=%s" % bus_socket
        wait_for(lambda: bus_socket.exists(), STARTUP_TIMEOUT, what="the private system bus")
        return process

    def _display_servers(self):
        return [self._xvfb]

    def kill_display_server(self):
        """Kills the server the programs draw on at once (SIGKILL), as a crashing one goes."""
        self._display_servers()[-1].kill()

    def _log(self, name):
        return open(self.root / ("%s.log" % name), "ab")

    def spawn(self, argv, log_name=None, env=None, **popen_args):
        """Starts a process in this desktop, in a session of its own; it and its process group are
        ended when the desktop stops."""
        if log_name is not None:
            log = self._log(log_name)
            popen_args.setdefault("stdout", log)
            popen_args.setdefault("stderr", log)
        popen_args.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen([str(word) for word in argv], env=env or self.env, start_new_session=True,
                                   **popen_args)
        self._children.append(process)
        return process

    def run(self, argv, timeout=STARTUP_TIMEOUT, **run_args):
        """Runs a short command (xprop, import, ...) against this desktop's display."""
        return subprocess.run([str(word) for word in argv], env=self.env, timeout=timeout, check=True,
                              capture_output=True, **run_args)

    def windows_of(self, process):
        """The ids of the visible top-level windows the process has mapped (by _NET_WM_PID)."""
        return x11.visible_windows(self, process.pid)

    def stop(self):
        for process in reversed(self._children):
            if process is not None:
                processes.end_process_group(process, grace=2.0)
        if self.agent is not None:
            self.agent.close()
        for process in (self._bus, *self._display_servers()):
            if process is not None:
                processes.stop(process, grace=2.0)
        processes.end_tagged_processes(self.token)
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)

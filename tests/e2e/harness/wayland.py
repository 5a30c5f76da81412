"""A private headless Wayland desktop: a compositor and no X server, or Xwayland beside it on request.

Each compositor is started the way that worked headless on Debian 12 (see the notes on real
desktops); the rest (runtime dir, session bus, accessibility agent) is the X desktop's.
"""
import functools
import json
import os
import shutil
import socket
import subprocess
from pathlib import Path

from .desktop import SCREEN_HEIGHT, SCREEN_WIDTH, Desktop
from .waiting import STARTUP_TIMEOUT, wait_for

WLROOTS_HEADLESS = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
COMPOSITORS = ("weston", "sway", "mutter", "cage")
# wlroots compositors, which refuse to run as root.
ROOTLESS_COMPOSITORS = ("sway", "cage")


class CompositorDidNotStart(RuntimeError):
    pass


def socket_answers(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(str(path))
            return True
        except OSError:
            return False


class WaylandDesktop(Desktop):
    """compositor is one of COMPOSITORS. With xwayland=True an Xwayland server runs as a client of
    the compositor and DISPLAY names it, as on a Wayland desktop with X support."""

    def __init__(self, root, compositor="weston", xwayland=False, accessibility=True):
        super().__init__(root, accessibility=accessibility)
        self.compositor = compositor
        self.xwayland = xwayland
        self._compositor = None
        self._xwayland = None
        self.wayland_display = None

    def _start_display_server(self):
        # The user's choice of backend is left open, as on a desktop where nobody set it.
        del self.env["GDK_BACKEND"]
        self.env["XDG_SESSION_TYPE"] = "wayland"
        name = "wl-kestrova"
        env = dict(self.env)
        if self.compositor == "weston":
            # --debug lets weston-screenshooter take pictures.
            argv = ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + name, "--debug",
                    "--width=%d" % SCREEN_WIDTH, "--height=%d" % SCREEN_HEIGHT, "--idle-time=0"]
        elif self.compositor == "sway":
            config = self.root / "sway.config"
            config.write_text("output HEADLESS-1 resolution %dx%d\n" % (SCREEN_WIDTH, SCREEN_HEIGHT))
            argv = ["sway", "--config", str(config)]
            env.update(WLROOTS_HEADLESS, WAYLAND_DISPLAY=name)
            name = None
        elif self.compositor == "mutter":
            argv = ["mutter", "--wayland", "--headless", "--no-x11", "--sm-disable",
                    "--virtual-monitor", "%dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT), "--wayland-display=" + name]
        elif self.compositor == "cage":
            # A kiosk compositor runs one program and ends with it: a placeholder that outlives the test.
            argv = ["cage", "--", "sleep", "infinity"]
            env.update(WLROOTS_HEADLESS)
            name = None
        else:
            raise ValueError(self.compositor)
        if self.compositor in ROOTLESS_COMPOSITORS and os.geteuid() == 0:
            # wlroots compositors refuse to run as root; in a user namespace of their own they are not.
            argv = ["unshare", "--user", *argv]
        if self.compositor == "mutter":
            # mutter needs the session bus before it starts.
            self._start_session_bus()
            env = dict(self.env)
        self._compositor = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self._log("compositor"),
                                            stderr=subprocess.STDOUT, start_new_session=True)

        def ready():
            if self._compositor.poll() is not None:
                log = (self.root / "compositor.log").read_text(errors="replace")
                raise CompositorDidNotStart("%s ended at start:\n%s" % (self.compositor, log[-2000:]))
            sockets = [p for p in self.runtime.iterdir() if p.name.startswith(("wayland-", "wl-"))
                       and not p.name.endswith(".lock") and (name is None or p.name == name)]
            return next((p for p in sockets if socket_answers(p)), None)
        self.wayland_display = wait_for(ready, STARTUP_TIMEOUT, what="the %s socket" % self.compositor).name
        self.env["WAYLAND_DISPLAY"] = self.wayland_display
        if self.xwayland:
            self._start_xwayland()

    def _start_session_bus(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in self.env:
            super()._start_session_bus()

    def _start_xwayland(self):
        self._xwayland = self._start_x_server_process(["Xwayland", "-nolisten", "tcp", "-noreset"], "xwayland")

    def _display_servers(self):
        return [self._xwayland, self._compositor]

    def swaymsg(self, *words):
        sway_socket = next(self.runtime.glob("sway-ipc.*.sock"))
        return subprocess.run(["swaymsg", "-s", str(sway_socket), *words], env=self.env, capture_output=True,
                              check=True, timeout=STARTUP_TIMEOUT).stdout

    def sway_command(self, command):
        return json.loads(self.swaymsg(command))

    def sway_window(self, pid):
        """The node of the process's window in sway's tree, or None."""
        tree = json.loads(self.swaymsg("-t", "get_tree", "-r"))

        def walk(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)
        return next((node for node in walk(tree) if node.get("pid") == pid), None)

    def screenshot(self, path):
        """The whole output as a PNG at path: weston's screenshooter, or grim on wlroots compositors."""
        if self.compositor == "weston":
            before = set(self.root.glob("wayland-screenshot-*.png"))
            subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.root, check=True, timeout=STARTUP_TIMEOUT,
                           capture_output=True)
            taken = wait_for(lambda: set(self.root.glob("wayland-screenshot-*.png")) - before, STARTUP_TIMEOUT,
                             what="the screenshot")
            Path(taken.pop()).rename(path)
        else:
            subprocess.run(["grim", str(path)], env=self.env, check=True, timeout=STARTUP_TIMEOUT, capture_output=True)
        return path


@functools.cache
def user_namespaces_work():
    return subprocess.run(["unshare", "--user", "true"], capture_output=True).returncode == 0


def compositor_unavailable(name):
    """Why the compositor cannot run here, or None when it can."""
    if shutil.which(name) is None:
        return "%s is not installed" % name
    if name in ROOTLESS_COMPOSITORS and os.geteuid() == 0 and not user_namespaces_work():
        return ("%s refuses to run as root, and no user namespace can be made here to run it in "
                "(a chroot refuses them; a container or a pivot_root into the root does not)" % name)
    return None

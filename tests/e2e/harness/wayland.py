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
# Whole desktops' compositors, read through their own scripting: GNOME Shell (Eval, opened by an
# extension that puts it in unsafe mode) and KWin (scripts whose print() lines reach its log).
DESKTOP_COMPOSITORS = {"gnome-shell": "gnome-shell", "kwin": "kwin_wayland"}
SHELL_EXTENSION = "unsafe-eval@kestrova.test"
SHELL_EXTENSION_SCRIPT = """import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class UnsafeEval extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
"""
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
        self._system_bus = None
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
        elif self.compositor == "gnome-shell":
            self._prepare_gnome_shell()
            argv = ["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                    "%dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT), "--wayland-display", name]
        elif self.compositor == "kwin":
            argv = ["kwin_wayland", "--virtual", "--width", str(SCREEN_WIDTH), "--height", str(SCREEN_HEIGHT),
                    "--socket", name]
            env["QT_LOGGING_RULES"] = "kwin_scripting.debug=true"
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
        if self.compositor in ("mutter", "gnome-shell", "kwin"):
            # These need the session bus before they start.
            self._start_session_bus()
            env = dict(self.env, **{key: value for key, value in env.items() if key == "QT_LOGGING_RULES"})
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
        if self.compositor == "gnome-shell":
            # Its start-up animation over, and out of the overview it starts in.
            wait_for(lambda: self.gnome_shell_eval("Main.layoutManager._startingUp") is False, STARTUP_TIMEOUT,
                     interval=0.3, what="GNOME Shell to have started")
            self.gnome_shell_eval("Main.overview.hide()")
        if self.xwayland:
            self._start_xwayland()

    def _start_session_bus(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in self.env:
            super()._start_session_bus()

    def _prepare_gnome_shell(self):
        """A system bus of the desktop's own (GNOME Shell asks it for the login manager and stops
        without one), the extension that opens Eval, and no welcome tour."""
        self._system_bus = self._start_system_bus()
        data = self.root / "data"
        extension = data / "gnome-shell" / "extensions" / SHELL_EXTENSION
        extension.mkdir(parents=True)
        (extension / "metadata.json").write_text(json.dumps(
            {"uuid": SHELL_EXTENSION, "name": "Eval for tests", "description": "Opens Eval",
             "shell-version": [subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                                              check=True).stdout.split()[-1].split(".")[0]]}))
        (extension / "extension.js").write_text(SHELL_EXTENSION_SCRIPT)
        self.env.update(XDG_DATA_HOME=str(data), HOME=str(self.root / "home"))
        self._start_session_bus()
        for key, value in (("enabled-extensions", "['%s']" % SHELL_EXTENSION),
                           ("welcome-dialog-last-shown-version", "'999'")):
            subprocess.run(["gsettings", "set", "org.gnome.shell", key, value], env=self.env, check=True,
                           capture_output=True, timeout=STARTUP_TIMEOUT)

    def gnome_shell_eval(self, script):
        """What GNOME Shell's Eval answers for the script, decoded; None where it fails."""
        call = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                               "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", script],
                              env=self.env, capture_output=True, text=True, timeout=STARTUP_TIMEOUT)
        if call.returncode != 0:
            return None
        from gi.repository import GLib
        succeeded, result = GLib.Variant.parse(None, call.stdout.strip(), None, None).unpack()
        return json.loads(result) if succeeded and result else None

    def kwin_script(self, script):
        """Runs a KWin script; returns the lines it printed."""
        self._scripts = getattr(self, "_scripts", 0) + 1
        marker = "kestrova-%d" % self._scripts
        path = self.root / ("%s.js" % marker)
        path.write_text("print(%s + ' ' + JSON.stringify((function () { %s })()));\n" % (json.dumps(marker), script))

        def qdbus(*words):
            return subprocess.run(["qdbus6", "org.kde.KWin", *words], env=self.env, capture_output=True, text=True,
                                  check=True, timeout=STARTUP_TIMEOUT).stdout.strip()
        number = qdbus("/Scripting", "org.kde.kwin.Scripting.loadScript", str(path), marker)
        qdbus("/Scripting/Script%s" % number, "org.kde.kwin.Script.run")
        log = self.root / "compositor.log"

        def printed():
            lines = [line.partition(marker + " ")[2] for line in log.read_text(errors="replace").splitlines()
                     if marker + " " in line]
            return lines or None
        try:
            return json.loads(wait_for(printed, STARTUP_TIMEOUT, what="the KWin script's output")[0])
        finally:
            qdbus("/Scripting", "org.kde.kwin.Scripting.unloadScript", marker)

    def _start_xwayland(self):
        self._xwayland = self._start_x_server_process(["Xwayland", "-nolisten", "tcp", "-noreset"], "xwayland")

    def _display_servers(self):
        return [self._system_bus, self._xwayland, self._compositor]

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
    program = DESKTOP_COMPOSITORS.get(name, name)
    if shutil.which(program) is None:
        return "%s is not installed" % program
    if name in ROOTLESS_COMPOSITORS and os.geteuid() == 0 and not user_namespaces_work():
        return ("%s refuses to run as root, and no user namespace can be made here to run it in "
                "(a chroot refuses them; a container or a pivot_root into the root does not)" % name)
    return None

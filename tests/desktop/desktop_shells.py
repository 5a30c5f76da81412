"""Complete desktop shells from Debian, each with its real panel on a private desktop, and what
their task lists show."""
import json
import shutil
import subprocess
from collections import namedtuple

import pytest
from gi.repository import GLib

from harness import roles
from harness.build_programs import REPOSITORY
from harness.desktop import Desktop
from harness.waiting import STARTUP_TIMEOUT, wait_for
from window_managers import root_windows

ENTRY_ID = "KestrovaUpdatePresenter.desktop"

# programs: started in this order; the window manager among them (manager=True) is waited for
# until it manages the screen. The last one is the panel. env: what the shell's session script
# sets. system_bus: the shell asks the system bus for its login manager and needs one that
# answers. reader: how its task list is read, "atspi" (the panel's buttons on the accessibility
# bus) or "cinnamon" (the shell's own window list, through its Eval call).
Program = namedtuple("Program", "argv manager")
Shell = namedtuple("Shell", "name programs env system_bus reader")

SHELLS = [
    Shell("xfce", [Program(["xfsettingsd", "--no-daemon", "--disable-wm-check"], False),
                   Program(["xfwm4", "--compositor=off"], True), Program(["xfce4-panel"], False)],
          {"XDG_CURRENT_DESKTOP": "XFCE"}, False, "atspi"),
    Shell("mate", [Program(["marco", "--sm-disable", "--composite"], True), Program(["mate-panel"], False)],
          {"XDG_CURRENT_DESKTOP": "MATE"}, False, "atspi"),
    # Without its session's configuration directories the panel draws nothing; Qt joins the
    # accessibility bus only when asked to.
    Shell("lxqt", [Program(["openbox", "--sm-disable"], True), Program(["lxqt-panel"], False)],
          {"XDG_CURRENT_DESKTOP": "LXQt", "XDG_CONFIG_DIRS": "/etc:/etc/xdg:/usr/share", "QT_QPA_PLATFORM": "xcb",
           "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}, False, "atspi"),
    Shell("budgie", [Program(["budgie-daemon"], False), Program(["budgie-wm", "--replace", "--sm-disable"], True),
                     Program(["budgie-panel", "--replace"], False)],
          {"XDG_CURRENT_DESKTOP": "Budgie:GNOME", "LIBGL_ALWAYS_SOFTWARE": "1"}, True, "atspi"),
    Shell("cinnamon", [Program(["cinnamon", "--replace"], True)],
          {"XDG_CURRENT_DESKTOP": "X-Cinnamon", "LIBGL_ALWAYS_SOFTWARE": "1"}, True, "cinnamon"),
]

# The roles of task-list entries: GTK toggle buttons, Qt check boxes.
TASK_ROLES = (roles.PUSH_BUTTON, roles.TOGGLE_BUTTON, roles.CHECK_BOX)

# Cinnamon's grouped window list: [[application id, [window titles]], ...], which Eval answers in JSON.
# Its groups are the first workspace's appList in Cinnamon 5, its appGroups in Cinnamon 6.
CINNAMON_WINDOW_LIST = """(list => list.appList || list.appGroups)((applet => (applet.appLists || applet.workspaces)[0])(
    imports.ui.appletManager.getRunningInstancesForUuid("grouped-window-list@cinnamon.org")[0]))
    .map(group => [group.groupState.appId, group.groupState.metaWindows.map(window => window.get_title())])"""


def parameters():
    """The table as pytest parameters; a shell whose programs are not all installed is skipped."""
    def missing(shell):
        return [program.argv[0] for program in shell.programs if shutil.which(program.argv[0]) is None]
    return [pytest.param(shell, id=shell.name,
                         marks=pytest.mark.skipif(bool(missing(shell)),
                                                  reason="%s not installed" % ", ".join(missing(shell))))
            for shell in SHELLS]


class ShellDesktop(Desktop):
    """A private desktop whose processes have a HOME of their own, the shell's session variables
    and, when the shell needs one, a private system bus. The program's desktop entry and icon are
    in the desktop's data home and the program on its PATH, as the package installs them (GLib
    ignores an entry whose program is not on the PATH)."""

    def __init__(self, root, shell, presenter, **options):
        super().__init__(root, **options)
        self.shell = shell
        self.presenter = presenter
        self.panel = None
        self._system_bus = None

    def _start_display_server(self):
        home = self.root / "home"
        data = home / ".local" / "share"
        icons = data / "icons" / "hicolor" / "scalable" / "apps"
        programs = home / "bin"
        # Cinnamon 6's window list stops loading where the autostart folder is missing.
        for folder in (data / "applications", icons, programs, home / ".config" / "autostart"):
            folder.mkdir(parents=True)
        shutil.copy(REPOSITORY / "resources" / ENTRY_ID, data / "applications")
        shutil.copy(REPOSITORY / "resources" / "kestrova-icon.svg", icons)
        (programs / "KestrovaUpdatePresenter").symlink_to(self.presenter)
        self.env.update(self.shell.env, HOME=str(home), XDG_DATA_HOME=str(data), XDG_SESSION_TYPE="x11",
                        PATH="%s:%s" % (programs, self.env.get("PATH", "/usr/bin:/bin")))
        if self.shell.system_bus:
            self._system_bus = self._start_system_bus()
        super()._start_display_server()


    def _display_servers(self):
        # The system bus ends with the X server, after the shell's programs.
        return [process for process in (self._system_bus, *super()._display_servers()) if process is not None]

    def start_shell(self):
        """Starts the shell's programs, each window manager waited for until it manages the screen,
        and waits until the task list can be read."""
        if self.shell.name == "xfce":
            # The default panel layout, without the first-run dialog that asks for one.
            channel = self.root / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml"
            channel.mkdir(parents=True)
            shutil.copy("/etc/xdg/xfce4/panel/default.xml", channel / "xfce4-panel.xml")
        for program in self.shell.programs:
            process = self.spawn(program.argv, log_name=program.argv[0])
            if program.manager:
                def announced():
                    if process.poll() is not None:
                        raise AssertionError("%s ended with status %s" % (program.argv[0], process.returncode))
                    return root_windows(self, "_NET_SUPPORTING_WM_CHECK")
                wait_for(announced, STARTUP_TIMEOUT, what="%s to manage the screen" % program.argv[0])
        self.panel = process
        wait_for(lambda: self.task_list() is not None, STARTUP_TIMEOUT, what="the task list of %s" % self.shell.name)
        return self

    def task_list(self):
        """{window title: application id, or None where the panel does not say} of the windows
        the task list shows; None while it cannot be read yet."""
        if self.panel.poll() is not None:
            raise AssertionError("%s ended with status %s" % (self.shell.programs[-1].argv[0], self.panel.returncode))
        if self.shell.reader == "cinnamon":
            return self._cinnamon_window_list()
        tree = self.agent.tree(self.panel.pid)
        if tree is None:
            return None
        # Icon-only lists name the entry in its tooltip, which GTK hands on as the description.
        return {node.name or node.description: None for node in tree.walk()
                if node.role in TASK_ROLES and (node.name or node.description)}

    def _cinnamon_window_list(self):
        call = subprocess.run(["gdbus", "call", "--session", "--dest", "org.Cinnamon", "--object-path",
                               "/org/Cinnamon", "--method", "org.Cinnamon.Eval", CINNAMON_WINDOW_LIST],
                              env=self.env, capture_output=True, text=True, timeout=STARTUP_TIMEOUT)
        if call.returncode != 0:
            return None  # not on the bus yet
        succeeded, result = GLib.Variant.parse(None, call.stdout.strip(), None, None).unpack()
        if not succeeded:
            return None  # the window list applet is not loaded yet
        return {title: application for application, titles in json.loads(result) for title in titles}

"""Real X11 window managers from Debian, each started on a private desktop, and what they report."""
import re
import shutil
from collections import namedtuple
from pathlib import Path

import pytest

from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for

# raises: raises a window that asks for it without handing it the focus, so the presenter asks.
# minimizes: iconifies on a pager's request (WM_CHANGE_STATE) whatever the motif hints say.
# iconic_stays_mapped: keeps an iconified window mapped, so only an activation could show it again.
# managed_afresh: a window being listed is withdrawn and mapped again (the window manager is
# Cinnamon's, whose panels list only windows new to them).
# services: desktop entries (autostart) of daemons the window manager's own keys need, started
# first where installed; a release that has the window manager start them itself has none.
WindowManager = namedtuple("WindowManager", "name argv raises minimizes iconic_stays_mapped managed_afresh services",
                           defaults=(False, ()))

WINDOW_MANAGERS = [
    WindowManager("openbox", ["openbox", "--sm-disable"], True, True, False),
    WindowManager("xfwm4", ["xfwm4", "--compositor=off"], False, True, False),
    WindowManager("metacity", ["metacity", "--sm-disable", "--composite"], False, True, False),
    WindowManager("mutter", ["mutter", "--x11", "--replace", "--sm-disable"], False, False, False),
    # KWin 6 leaves its global shortcuts, Alt+Tab among them, to a daemon that the Plasma session
    # starts; KWin 5 has them served by one that D-Bus activates.
    WindowManager("kwin", ["kwin_x11", "--replace"], False, True, False,
                  services=("/etc/xdg/autostart/kglobalacceld.desktop",)),
    WindowManager("marco", ["marco", "--sm-disable", "--composite"], False, True, False),
    # Muffin 6 starts as a Wayland compositor unless told otherwise.
    WindowManager("muffin", ["muffin", "--x11", "--replace"], False, True, True, managed_afresh=True),
]


def parameters():
    """The table as pytest parameters; a window manager whose program is not installed is skipped."""
    return [pytest.param(wm, id=wm.name,
                         marks=pytest.mark.skipif(shutil.which(wm.argv[0]) is None,
                                                  reason="%s is not installed" % wm.argv[0]))
            for wm in WINDOW_MANAGERS]


def root_windows(desktop, name):
    """The window ids of a root window property (the first one only matters for _NET_ACTIVE_WINDOW)."""
    text = desktop.run(["xprop", "-root", "-notype", name]).stdout.decode()
    return [int(word, 16) for word in re.findall(r"0x[0-9a-fA-F]+", text.partition("#")[2])]


def active_window(desktop):
    windows = root_windows(desktop, "_NET_ACTIVE_WINDOW")
    return windows[0] if windows else None


def focus_elsewhere(desktop):
    """Gives the keyboard to a small xterm in a corner, clear of the presenter; returns its window."""
    terminal = desktop.spawn(["xterm", "-geometry", "20x4+0+0"], log_name="xterm")
    other = wait_for(lambda: (desktop.windows_of(terminal) or [None])[0], STARTUP_TIMEOUT, what="the xterm")
    desktop.run(["xdotool", "windowactivate", "--sync", other])
    wait_for(lambda: active_window(desktop) == other, EVENT_TIMEOUT, what="the xterm to have the focus")
    return other


def showing_desktop(desktop):
    text = desktop.run(["xprop", "-root", "-notype", "_NET_SHOWING_DESKTOP"]).stdout.decode()
    return text.strip().endswith("= 1")


def autostart_command(entry):
    """The command line of an autostart desktop entry, or None when it is not installed."""
    try:
        lines = Path(entry).read_text().splitlines()
    except FileNotFoundError:
        return None
    commands = [line.partition("=")[2].split() for line in lines if line.startswith("Exec=")]
    return commands[0] if commands else None


def start(desktop, wm):
    """Starts the window manager, after the services its keys need, and waits until it has
    announced itself on the root window."""
    for entry in wm.services:
        command = autostart_command(entry)
        if command is not None:
            desktop.spawn(command, log_name=Path(entry).stem)
    process = desktop.spawn(wm.argv, log_name=wm.name)

    def announced():
        if process.poll() is not None:
            raise AssertionError("%s ended with status %s" % (wm.name, process.returncode))
        return root_windows(desktop, "_NET_SUPPORTING_WM_CHECK")
    wait_for(announced, STARTUP_TIMEOUT, what="%s to manage the screen" % wm.name)
    return process


def cover_with_focused_terminal(desktop, typed):
    """An xterm over the whole screen that writes what is typed into it to `typed`, clicked into
    as a user would, so that it has the keyboard focus."""
    terminal = desktop.spawn(["xterm", "-geometry", "200x60+0+0", "-e", "sh", "-c", 'exec cat > "$0"', typed],
                             log_name="xterm")
    window = wait_for(lambda: (desktop.windows_of(terminal) or [None])[0], STARTUP_TIMEOUT, what="the xterm")
    wait_for(lambda: typed.exists(), STARTUP_TIMEOUT, what="the xterm's cat")
    desktop.run(["xdotool", "mousemove", "40", "40", "click", "1"])
    wait_for(lambda: active_window(desktop) == window, EVENT_TIMEOUT, what="the xterm to have the focus")
    return window

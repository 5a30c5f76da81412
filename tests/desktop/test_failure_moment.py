"""The moment the failure shows, under real window managers and desktop shells: a presenter the
user is looking at keeps the keyboard, with the reopen button focused, one the user is not looking
at takes nothing, the window is listed, and the screen shows the window in every frame."""
import os
import signal
import sys
import time
from collections import namedtuple
from pathlib import Path

import pytest

from desktop_shells import SHELLS, ShellDesktop
from desktop_shells import parameters as shell_parameters
from harness import recording_apps, roles, x11
from harness.desktop import Desktop
from harness.session_files import write_atomically
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from presenter_window import start_presenter
from window_managers import active_window, focus_elsewhere, root_windows, start
from window_managers import parameters as window_manager_parameters

PROBE = Path(__file__).with_name("flash_probe.py")
TITLE = "kestrova 更新"
REOPEN = "重新打开 kestrova"
UNLISTED = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
# The patch read for the flash: inside the window's top left corner, where only its background is.
PATCH = (12, 12)
LIGHT = 150  # darker than any background the window has in the light appearance

Case = namedtuple("Case", "kind spec")


def desktops():
    cases = [pytest.param(Case("wm", param.values[0]), id=param.id, marks=param.marks)
             for param in window_manager_parameters()]
    cases += [pytest.param(Case("shell", param.values[0]), id=param.id, marks=param.marks)
              for param in shell_parameters()]
    return cases


@pytest.fixture(params=desktops())
def desktop(request, presenter, tmp_path):
    case = request.param
    if case.kind == "wm":
        with Desktop(tmp_path / "desktop", black_root=True) as plain:
            start(plain, case.spec)
            yield case, plain
    else:
        with ShellDesktop(tmp_path / "desktop", case.spec, presenter, black_root=True) as shell:
            yield case, shell.start_shell()


class FlashProbe:
    """The grey level of a patch of the screen, read every 2 ms."""

    def __init__(self, desktop, out, x, y):
        self.out = out
        self.process = desktop.spawn([sys.executable, PROBE, out, x, y], log_name="flash-probe")
        wait_for(lambda: out.exists() and out.read_text().startswith("ready"), STARTUP_TIMEOUT, what="the probe")

    def readings(self):
        """[(time, grey level)] so far, on the clock of time.monotonic()."""
        lines = self.out.read_text().splitlines()[1:]
        return [tuple(float(word) for word in line.split()) for line in lines if len(line.split()) == 2]

    def steady_level(self):
        """The patch's level once the last 50 readings (0.1 s) are light and the same: a window that a
        compositing manager still fades in at its start has not reached its own colours yet."""
        def steady():
            levels = [level for _, level in self.readings()[-50:]]
            return (sum(levels) / len(levels) if len(levels) == 50 and min(levels) >= LIGHT
                    and max(levels) - min(levels) <= 3 else None)
        return wait_for(steady, STARTUP_TIMEOUT, what="the window's area to be steady")

    def stop(self, since):
        os.kill(self.process.pid, signal.SIGTERM)
        self.process.wait(EVENT_TIMEOUT)
        return [level for at, level in self.readings() if at >= since]


def focused_buttons(desktop, process):
    frame = desktop.agent.tree(process.pid)
    return [node.name for node in frame.find_all(roles.PUSH_BUTTON) if "focused" in node.states] if frame else []


def listed(case, desktop, window):
    if set(x11.atoms(desktop, window, "_NET_WM_STATE")) & UNLISTED:
        return False
    if case.kind == "shell":
        return TITLE in desktop.task_list()
    return window in root_windows(desktop, "_NET_CLIENT_LIST")


@pytest.mark.parametrize("looking", [True, False], ids=["active", "another-window-active"])
def test_the_failure_keeps_the_focus_where_the_user_is_and_the_window_on_screen(desktop, presenter, tmp_path,
                                                                                looking):
    case, desktop = desktop
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", "appdir", record)
    process, session = start_presenter(desktop, "KestrovaUpdatePresenter" if case.kind == "shell" else presenter,
                                       tmp_path, app=app)
    window = wait_for(lambda: (desktop.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                      what="the presenter's window")
    x, y, width, height = x11.geometry(desktop, window)
    if looking:
        wait_for(lambda: active_window(desktop) == window, EVENT_TIMEOUT, what="the presenter to be active")
    else:
        other = focus_elsewhere(desktop)
    probe = FlashProbe(desktop, tmp_path / "flash", x + PATCH[0], y + PATCH[1])
    background = probe.steady_level()
    failed_at = time.monotonic()
    write_atomically(session / "install-failed.json", '{"message": "磁盘空间不足"}')
    wait_for(lambda: listed(case, desktop, window), EVENT_TIMEOUT, interval=0.2, what="the presenter listed")
    if looking:
        wait_for(lambda: focused_buttons(desktop, process) == [REOPEN], EVENT_TIMEOUT, what="the reopen button focused")
    observe(1.5)
    levels = probe.stop(since=failed_at)
    # The window's own colour, or near it: a window that goes, fades or shrinks shows what lies
    # behind it, or a blend.
    off = [level for level in levels if abs(level - background) > background / 4]
    assert len(levels) > 200, "the probe read too few frames: %d" % len(levels)
    assert not off, "%d of %d frames without the window (levels %r, the window's %.0f)" % (
        len(off), len(levels), sorted(set(round(level) for level in off)), background)
    assert desktop.windows_of(process) == [window]

    if looking:
        assert active_window(desktop) == window, "the presenter lost the focus"
        desktop.run(["xdotool", "key", "--clearmodifiers", "Return"])
        wait_for(lambda: recording_apps.read_record(record), EVENT_TIMEOUT, what="Return to reopen the application")
    else:
        assert active_window(desktop) == other, "the presenter took the focus"
        assert focused_buttons(desktop, process) == []


LATE_WINDOW_MANAGERS = [param for param in window_manager_parameters() if param.id in ("openbox", "xfwm4", "metacity")]


@pytest.mark.parametrize("wm", LATE_WINDOW_MANAGERS)
def test_a_failure_shown_with_no_window_manager_is_listed_by_one_that_starts_later(presenter, tmp_path, wm):
    with Desktop(tmp_path / "desktop", accessibility=False) as plain:
        process, session = start_presenter(plain, presenter, tmp_path)
        window = wait_for(lambda: (plain.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                          what="the presenter's window")
        assert UNLISTED <= set(x11.atoms(plain, window, "_NET_WM_STATE"))
        write_atomically(session / "install-failed.json", '{"message": "磁盘空间不足"}')
        wait_for(lambda: not set(x11.atoms(plain, window, "_NET_WM_STATE")) & UNLISTED, EVENT_TIMEOUT,
                 what="the unlisted states gone")
        start(plain, wm)
        wait_for(lambda: window in root_windows(plain, "_NET_CLIENT_LIST"), EVENT_TIMEOUT,
                 what="%s to manage the presenter" % wm.name)
        observe(1.0)
        assert not set(x11.atoms(plain, window, "_NET_WM_STATE")) & UNLISTED
        assert plain.windows_of(process) == [window]

"""The window on screens that change under it or that have several heads: centred again when the
screen shrinks, and on one head where the X server knows its heads only by Xinerama (GDK then sees
one monitor across them)."""
import shutil

import pytest

from nested_display import NestedDesktop
from presenter_window import start_presenter
from window_managers import active_window, parameters as window_manager_parameters, start as start_window_manager
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for
from harness.x11 import geometry

pytestmark = pytest.mark.skipif(shutil.which("Xephyr") is None, reason="Xephyr is not installed")

WINDOW = (430, 260)
NO_WINDOW_MANAGER = pytest.param(None, id="no window manager")
OPENBOX = [row for row in window_manager_parameters() if row.values[0].name == "openbox"]


def shown_window(desktop, presenter, work_dir):
    process, _ = start_presenter(desktop, presenter, work_dir)
    return wait_for(lambda: (desktop.windows_of(process) or [None])[-1], STARTUP_TIMEOUT, what="the presenter's window")


def centred_on(left, top, width, height):
    return (left + (width - WINDOW[0]) // 2, top + (height - WINDOW[1]) // 2, *WINDOW)


def wait_for_geometry(desktop, window, expected, what):
    return wait_for(lambda: geometry(desktop, window) == expected, EVENT_TIMEOUT, what="%s: %r" % (what, expected))


@pytest.mark.parametrize("wm", [NO_WINDOW_MANAGER] + OPENBOX)
def test_a_screen_that_shrinks_under_the_window_centres_it_again(presenter, tmp_path, wm):
    with NestedDesktop(tmp_path / "desktop", [(1920, 1200)]) as desktop:
        if wm is not None:
            start_window_manager(desktop, wm)
        window = shown_window(desktop, presenter, tmp_path)
        wait_for_geometry(desktop, window, centred_on(0, 0, 1920, 1200), "centred on 1920x1200")
        desktop.run(["xrandr", "-s", "800x600"])
        wait_for_geometry(desktop, window, centred_on(0, 0, 800, 600), "centred again on 800x600")


HEADS = [(0, 0, 800, 600), (800, 0, 800, 600)]


@pytest.mark.parametrize("wm, active_head", [pytest.param(None, None, id="no window manager")] +
                         [pytest.param(*row.values, head, marks=row.marks, id="%s, active window on head %d"
                                       % (row.id, head)) for row in OPENBOX for head in (0, 1)])
def test_on_two_xinerama_heads_the_window_is_centred_on_one(presenter, tmp_path, wm, active_head):
    with NestedDesktop(tmp_path / "desktop", [head[2:] for head in HEADS]) as desktop:
        if wm is not None:
            start_window_manager(desktop, wm)
        if active_head is not None:
            # The window the user works in, as the application that is being updated would be.
            left, top = HEADS[active_head][:2]
            terminal = desktop.spawn(["xterm", "-geometry", "40x10+%d+%d" % (left + 100, top + 100)], log_name="xterm")
            other = wait_for(lambda: (desktop.windows_of(terminal) or [None])[0], STARTUP_TIMEOUT, what="the xterm")
            wait_for(lambda: active_window(desktop) == other, EVENT_TIMEOUT, what="the xterm to be active")
        window = shown_window(desktop, presenter, tmp_path)
        heads = [active_head] if active_head is not None else range(len(HEADS))
        places = [centred_on(*HEADS[head]) for head in heads]
        wait_for(lambda: geometry(desktop, window) in places, EVENT_TIMEOUT,
                 what="the window centred on head %s: %r" % (list(heads), places))

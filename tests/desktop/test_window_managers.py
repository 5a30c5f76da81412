"""Under real window managers: a failure shown behind another window can be found without the
focus moving, the window that cannot be minimized stays on screen, and the bar sends no frame
while the window is on another workspace."""
import re

import pytest

from harness import x11
from harness.render_requests import CompositeCounter, connections_of
from harness.session_files import write_atomically
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from presenter_window import start_presenter
from window_managers import active_window, cover_with_focused_terminal, parameters, root_windows, showing_desktop, start

TYPED_DURING_FAILURE = "keys-typed-while-the-failure-appears-"
TYPED_AFTER = "and-after\n"


@pytest.fixture(params=parameters())
def managed(request, presenter, tmp_path):
    """A desktop under the window manager of the row, with the presenter shown on it."""
    from harness.desktop import Desktop
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        start(desktop, request.param)
        process, session = start_presenter(desktop, presenter, tmp_path)
        window = wait_for(lambda: (desktop.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                          what="the presenter's window")
        yield request.param, desktop, process, session, window


def state(desktop, window):
    return set(x11.atoms(desktop, window, "_NET_WM_STATE"))


def test_a_failure_behind_a_focused_window_is_findable_and_the_keys_stay_there(managed, tmp_path):
    wm, desktop, _, session, window = managed
    typed = tmp_path / "typed"
    shown = x11.geometry(desktop, window)
    terminal = cover_with_focused_terminal(desktop, typed)
    stacking = root_windows(desktop, "_NET_CLIENT_LIST_STACKING")
    assert stacking.index(terminal) > stacking.index(window), "the xterm does not cover the presenter"
    # While only progress shows, the window stays out of the taskbar and the pager.
    assert {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"} <= state(desktop, window)

    # Where the user dragged it, away from the centre it was shown at.
    desktop.run(["xdotool", "windowmove", window, "60", "90"])
    placed = wait_for(lambda: (lambda box: box if box[:2] != shown[:2] else None)(x11.geometry(desktop, window)),
                      EVENT_TIMEOUT, what="the window moved")
    typist = desktop.spawn(["xdotool", "type", "--delay", "25", TYPED_DURING_FAILURE])
    write_atomically(session / "install-failed.json", '{"message": "磁盘空间不足"}')

    def findable():
        now = state(desktop, window)
        listed = not now & {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
        # The urgency hint may come a moment before the window manager shows the state.
        attention = "_NET_WM_STATE_DEMANDS_ATTENTION" in now and x11.wm_hints_flags(desktop, window) & x11.URGENCY_HINT
        return listed and attention and window in root_windows(desktop, "_NET_CLIENT_LIST")
    wait_for(findable, EVENT_TIMEOUT, what="the presenter to be listed and to demand attention")
    if wm.raises:
        wait_for(lambda: (lambda order: order.index(window) > order.index(terminal))(
            root_windows(desktop, "_NET_CLIENT_LIST_STACKING")), EVENT_TIMEOUT, what="the presenter raised")

    assert typist.wait(EVENT_TIMEOUT) == 0
    desktop.run(["xdotool", "type", "--delay", "25", TYPED_AFTER])
    wait_for(lambda: typed.read_text().endswith("\n"), EVENT_TIMEOUT, what="the typed line in the xterm")
    assert typed.read_text() == TYPED_DURING_FAILURE + TYPED_AFTER, "keystrokes went elsewhere"
    assert active_window(desktop) == terminal
    assert x11.geometry(desktop, window) == placed, "the window moved"

    # Reachable for task switching: Alt+Tab from the xterm goes to the presenter.
    desktop.run(["xdotool", "key", "alt+Tab"])
    wait_for(lambda: active_window(desktop) == window, EVENT_TIMEOUT, what="Alt+Tab to reach the presenter")


def test_the_window_that_cannot_be_minimized_stays_on_screen(managed, tmp_path, request):
    wm, desktop, process, _, window = managed
    if wm.iconic_stays_mapped:
        request.node.add_marker(pytest.mark.xfail(
            strict=True, reason="%s keeps an iconified window mapped: only an activation, which would take "
                                "the focus, could show it again" % wm.name))
    terminal = cover_with_focused_terminal(desktop, tmp_path / "typed")
    states = x11.PropertySpy(desktop, window, "WM_STATE", format_="32c")
    wait_for(lambda: states.values, EVENT_TIMEOUT, what="the WM_STATE spy's first reading")
    desktop.run(["xdotool", "windowminimize", window])  # a pager's request: WM_CHANGE_STATE
    if wm.minimizes:
        # Two changes of WM_STATE after the first reading, to iconic and back. The spy reads the
        # value when it hears of a change, so a quick return may show as normal twice.
        wait_for(lambda: len(states.values) >= 3 and states.values[-1][1] == 1, EVENT_TIMEOUT,
                 what="the window iconified and shown again")
    else:
        observe(1.0)
        assert [value for _, value in states.values] == [1], "iconified: %r" % states.values
    states.stop()
    # The window manager writes the normal state before the window is viewable again.
    wait_for(lambda: desktop.windows_of(process) == [window] and "_NET_WM_STATE_HIDDEN" not in state(desktop, window),
             EVENT_TIMEOUT, what="the window on screen again")
    assert active_window(desktop) == terminal, "showing itself again took the focus"


@pytest.mark.parametrize("failure_shown", ["before", "while"])
def test_showing_the_desktop_puts_the_listed_window_away_until_it_ends(managed, tmp_path, failure_shown):
    wm, desktop, process, session, window = managed

    def fail():
        write_atomically(session / "install-failed.json", "{}")
        wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" not in state(desktop, window), EVENT_TIMEOUT,
                 what="the presenter listed")
    if failure_shown == "before" and not wm.managed_afresh:
        fail()
    elif failure_shown == "before":
        states = x11.PropertySpy(desktop, window, "WM_STATE", format_="32c")
        wait_for(lambda: states.values, EVENT_TIMEOUT, what="the WM_STATE spy's first reading")
        fail()
        # The failure has shown once the window manager has taken the window back after its fresh
        # map (two changes of WM_STATE, withdrawn and normal): a window it is still managing anew
        # when the desktop is shown ends that mode (metacity).
        wait_for(lambda: len(states.values) >= 3 and states.values[-1][1] == 1, EVENT_TIMEOUT,
                 what="the presenter mapped afresh")
        states.stop()
    desktop.run(["wmctrl", "-k", "on"])
    wait_for(lambda: showing_desktop(desktop), EVENT_TIMEOUT, what="the desktop shown")
    if failure_shown == "while":
        fail()
    # Coming back now would end the user's "show desktop".
    observe(1.0)
    assert showing_desktop(desktop), "the presenter ended showing the desktop"
    desktop.run(["wmctrl", "-k", "off"])
    wait_for(lambda: not showing_desktop(desktop) and "_NET_WM_STATE_HIDDEN" not in state(desktop, window)
             and desktop.windows_of(process) == [window] and window in root_windows(desktop, "_NET_CLIENT_LIST"),
             EVENT_TIMEOUT, what="the presenter back with the windows")
    assert not state(desktop, window) & {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}


def map_state(desktop, window):
    info = desktop.run(["xwininfo", "-id", str(window)]).stdout.decode()
    return re.search(r"Map State:\s+(\w+)", info).group(1)


def current_workspace(desktop):
    text = desktop.run(["xprop", "-root", "-notype", "_NET_CURRENT_DESKTOP"]).stdout.decode()
    return int(text.partition("=")[2] or -1)


def test_the_bar_sends_no_frame_while_the_window_is_on_another_workspace(managed):
    wm, desktop, process, _, window = managed
    desktop.run(["wmctrl", "-n", "2"])
    # The sweep's frames come over the painter thread's own connection. Over the toolkit's, a
    # compositing window manager's change of the focus has GTK draw the window once more.
    painter = wait_for(lambda: connections_of(desktop.display, process.pid, except_owner_of=window), STARTUP_TIMEOUT,
                       what="the bar's painter to connect")
    with CompositeCounter(desktop.display, painter) as composites:
        # About three composites a frame.
        wait_for(lambda: composites.count() > 30, EVENT_TIMEOUT, what="the sweep's frames")
        desktop.run(["wmctrl", "-s", "1"])
        # Some unmap the window there; compositing ones leave it mapped and only stop showing it.
        wait_for(lambda: current_workspace(desktop) == 1, EVENT_TIMEOUT, what="%s to show the other workspace" % wm.name)
        observe(0.5)  # the change reaching the presenter, and a frame already on its way
        before = composites.count()
        observe(1.0)
        assert composites.count() == before, "frames were sent while the window was on another workspace"

        desktop.run(["wmctrl", "-s", "0"])
        wait_for(lambda: current_workspace(desktop) == 0 and map_state(desktop, window) == "IsViewable", EVENT_TIMEOUT,
                 what="the window back")
        shown = composites.count()
        wait_for(lambda: composites.count() > shown + 30, EVENT_TIMEOUT, what="the sweep to resume")

"""The failure shown natively on Wayland while another window has the focus: desktops whose
compositor knows xdg-activation show that the window asks for attention (GNOME Shell marks it and
tells "“kestrova 更新” is ready", KWin marks it), and the focus stays where it is."""
import pytest

from harness import processes
from harness.presenter import Presenter, arguments
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from harness.wayland import WaylandDesktop, compositor_unavailable
from test_wayland import wait_for_window

import steps

PRESENTER_ID = "KestrovaUpdatePresenter"
OTHER_TITLE = "another application"

# Every window the compositor shows: [application id, has the focus, demands attention].
GNOME_WINDOWS = """global.get_window_actors().map(actor => actor.meta_window)
    .map(window => [window.get_wm_class(), window.has_focus(), window.demands_attention])"""
GNOME_FOCUS_OTHER = """global.get_window_actors().map(actor => actor.meta_window)
    .filter(window => window.get_title() == %r)[0].activate(global.get_current_time())""" % OTHER_TITLE
GNOME_NOTIFICATIONS = """Main.messageTray.getSources()
    .flatMap(source => source.notifications.map(notification => notification.body))"""
KWIN_WINDOWS = """return workspace.windowList().filter(window => window.normalWindow)
    .map(window => [window.resourceClass, window.active, window.demandsAttention]);"""
KWIN_FOCUS_OTHER = """workspace.activeWindow = workspace.windowList().filter(window => window.caption == %r)[0];
    return true;""" % OTHER_TITLE


def compositor(name):
    return pytest.param(name, id=name, marks=pytest.mark.skipif(compositor_unavailable(name) is not None,
                                                                reason=compositor_unavailable(name) or ""))


@pytest.fixture(params=[compositor("gnome-shell"), compositor("kwin")])
def wayland(request, tmp_path):
    desktop = WaylandDesktop(tmp_path / "desktop", compositor=request.param)
    try:
        yield desktop.start()
    finally:
        desktop.stop()
        processes.reap_orphans()


def windows(wayland):
    if wayland.compositor == "gnome-shell":
        return wayland.gnome_shell_eval(GNOME_WINDOWS) or []
    return wayland.kwin_script(KWIN_WINDOWS)


def focus_other(wayland):
    if wayland.compositor == "gnome-shell":
        wayland.gnome_shell_eval(GNOME_FOCUS_OTHER)
    else:
        wayland.kwin_script(KWIN_FOCUS_OTHER)


def test_a_failure_behind_another_window_asks_for_attention_and_leaves_the_focus(wayland, binary, session_dir,
                                                                                   app_path):
    wayland.spawn(["zenity", "--info", "--title", OTHER_TITLE, "--text", OTHER_TITLE], log_name="zenity",
                  env=dict(wayland.env, GDK_BACKEND="wayland"))
    wait_for(lambda: len(windows(wayland)) == 1, STARTUP_TIMEOUT, interval=0.3, what="the other window")
    presenter = Presenter(wayland, binary, arguments(session_dir=session_dir, app_path=app_path),
                          env=dict(wayland.env, GDK_BACKEND="wayland"))
    wait_for_window(presenter)
    wait_for(lambda: PRESENTER_ID in [window[0] for window in windows(wayland)], STARTUP_TIMEOUT, interval=0.3,
             what="the presenter's window")
    focus_other(wayland)

    def presenter_state():
        state = {window[0]: window[1:] for window in windows(wayland)}
        return state.get(PRESENTER_ID)
    wait_for(lambda: presenter_state() == [False, False], EVENT_TIMEOUT, interval=0.3,
             what="the other window to have the focus")

    steps.fail_installation(presenter, session_dir)
    wait_for(lambda: presenter_state() == [False, True], EVENT_TIMEOUT, interval=0.3,
             what="the presenter to demand attention, without the focus")
    if wayland.compositor == "gnome-shell":
        wait_for(lambda: "“kestrova 更新” is ready" in (wayland.gnome_shell_eval(GNOME_NOTIFICATIONS) or []),
                 EVENT_TIMEOUT, interval=0.3, what="GNOME Shell's notification")
    observe(1.0)
    assert presenter_state() == [False, True], "the focus moved"

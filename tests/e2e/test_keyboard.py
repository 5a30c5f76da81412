"""The window with the keyboard alone: the buttons that appear take the focus, never from another
application, and one Return presses the reopen button."""
from harness import recording_apps, roles
from harness.waiting import observe, wait_for

import steps
import texts


def focused_button(presenter):
    frame = presenter.frame()
    focused = [node.name for node in frame.find_all(roles.PUSH_BUTTON) if "focused" in node.states] if frame else []
    return focused[0] if len(focused) == 1 else None


def focused_window(desktop):
    return int(desktop.run(["xdotool", "getwindowfocus"]).stdout.split()[0])


def test_return_presses_reopen_once_the_failure_shows(launch, desktop, session_dir, tmp_path):
    record = tmp_path / "app-started"
    presenter = launch(app_path=recording_apps.make_app(tmp_path / "apps", "appdir", record))
    window = presenter.wait_for_window()
    # Typed keys reach the window under the pointer only.
    desktop.run(["xdotool", "mousemove", "--window", str(window), "20", "20"])
    presenter.wait_for_frame(lambda frame: "active" in frame.states, "the window to be active")
    assert focused_button(presenter) is None, "a hidden button has the focus"

    steps.fail_installation(presenter, session_dir)
    assert wait_for(lambda: focused_button(presenter), what="a focused button") == texts.REOPEN_BUTTON
    desktop.run(["xdotool", "key", "--clearmodifiers", "Return"])
    wait_for(lambda: recording_apps.read_record(record), what="the app to start after Return")
    presenter.wait_for_labels(texts.TITLE_REOPENING)


def test_the_focus_stays_with_another_application_until_the_user_comes(launch, desktop, session_dir):
    presenter = launch()
    window = presenter.wait_for_window()
    other = desktop.spawn(["zenity", "--info", "--text", "another application"], log_name="zenity")
    other_window = wait_for(lambda: (lambda ids: ids[0] if len(ids) == 1 else None)(desktop.windows_of(other)),
                            what="the other application's window")
    desktop.run(["xdotool", "mousemove", "--window", str(other_window), "5", "5"])
    desktop.run(["xdotool", "windowfocus", "--sync", str(other_window)])
    presenter.wait_for_frame(lambda frame: "active" not in frame.states, "the presenter to be inactive")

    steps.fail_installation(presenter, session_dir)
    # Several ticks of the presenter: nothing may take the keyboard away from the other window.
    observe(1.0)
    assert focused_window(desktop) == other_window
    assert focused_button(presenter) is None

    desktop.run(["xdotool", "mousemove", "--window", str(window), "20", "20"])
    desktop.run(["xdotool", "windowfocus", "--sync", str(window)])
    assert wait_for(lambda: focused_button(presenter), what="a focused button") == texts.REOPEN_BUTTON

"""Inside complete desktop shells with their real panels: a failure shown behind a focused window
is listed in the task list at once, with the desktop entry's application where the shell tracks
one, and the keys typed meanwhile stay in the window that had them."""
import pytest

from desktop_shells import ENTRY_ID, ShellDesktop, parameters
from harness import x11
from harness.session_files import write_atomically
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from presenter_window import start_presenter
from window_managers import active_window, cover_with_focused_terminal

TITLE = "kestrova 更新"
TERMINAL_TITLE = "sh"  # xterm names its window after the program it runs
TYPED_DURING_FAILURE = "keys-typed-while-the-failure-appears-"
TYPED_AFTER = "and-after\n"


@pytest.fixture(params=parameters())
def shell(request, presenter, tmp_path):
    with ShellDesktop(tmp_path / "desktop", request.param, presenter) as desktop:
        yield desktop.start_shell()


def test_a_failure_is_listed_in_the_task_list_at_once_and_the_keys_stay_where_they_were(shell, tmp_path):
    # Started by the name the package installs, as the installer would.
    process, session = start_presenter(shell, "KestrovaUpdatePresenter", tmp_path)
    window = wait_for(lambda: (shell.windows_of(process) or [None])[0], STARTUP_TIMEOUT, what="the presenter's window")
    typed = tmp_path / "typed"
    terminal = cover_with_focused_terminal(shell, typed)
    wait_for(lambda: TERMINAL_TITLE in shell.task_list(), EVENT_TIMEOUT, interval=0.5, what="the xterm listed")
    # While only progress shows, the window stays out of the task list.
    observe(1.0)
    assert TITLE not in shell.task_list()
    placed = x11.geometry(shell, window)

    typist = shell.spawn(["xdotool", "type", "--delay", "25", TYPED_DURING_FAILURE])
    write_atomically(session / "install-failed.json", '{"message": "磁盘空间不足"}')
    listed = wait_for(lambda: (lambda tasks: tasks if TITLE in tasks else None)(shell.task_list()), EVENT_TIMEOUT,
                      interval=0.5, what="the presenter in the task list")
    if shell.shell.reader == "cinnamon":
        # The shell's window tracker found the desktop entry: its icon and name, not a generic one.
        assert listed[TITLE] == ENTRY_ID

    assert typist.wait(EVENT_TIMEOUT) == 0
    shell.run(["xdotool", "type", "--delay", "25", TYPED_AFTER])
    wait_for(lambda: typed.read_text().endswith("\n"), EVENT_TIMEOUT, what="the typed line in the xterm")
    assert typed.read_text() == TYPED_DURING_FAILURE + TYPED_AFTER, "keystrokes went elsewhere"
    assert active_window(shell) == terminal
    assert shell.windows_of(process) == [window]
    assert x11.geometry(shell, window) == placed, "the window moved"

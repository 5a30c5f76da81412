"""What Orca says when the failure shows under a real window manager, alone (openbox) and with a
panel for which the window is managed afresh (LXQt): the failure's texts and then the focused
reopen button, each once, whether the user was looking at the presenter or at another window
(then the button when the user comes to the presenter)."""
import pytest

import texts
from desktop_shells import SHELLS, ShellDesktop
from harness import roles
from harness.desktop import Desktop
from harness.screen_reader import ScreenReader
from harness.session_files import write_atomically
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from presenter_window import start_presenter
from window_managers import WINDOW_MANAGERS, active_window, focus_elsewhere, start

MESSAGE = "磁盘空间不足，安装已停止。"
REOPEN_FOCUSED = texts.REOPEN_BUTTON + " " + roles.PUSH_BUTTON
OPENBOX = next(wm for wm in WINDOW_MANAGERS if wm.name == "openbox")
LXQT = next(shell for shell in SHELLS if shell.name == "lxqt")


@pytest.fixture(params=["openbox", "lxqt"])
def desktop(request, presenter, tmp_path):
    if request.param == "openbox":
        with Desktop(tmp_path / "desktop") as plain:
            start(plain, OPENBOX)
            yield plain, presenter
    else:
        with ShellDesktop(tmp_path / "desktop", LXQT, presenter) as shell:
            yield shell.start_shell(), "KestrovaUpdatePresenter"


@pytest.mark.parametrize("looking", [True, False], ids=["active", "another-window-active"])
def test_orca_says_the_failure_then_the_button_once_each(desktop, tmp_path, looking):
    desktop, program = desktop
    reader = ScreenReader(desktop, tmp_path / "orca")
    try:
        reader.start()
        process, session = start_presenter(desktop, program, tmp_path)
        window = wait_for(lambda: (desktop.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                          what="the presenter's window")
        if looking:
            wait_for(lambda: active_window(desktop) == window, EVENT_TIMEOUT, what="the presenter to be active")
        else:
            focus_elsewhere(desktop)
        observe(1.0)
        write_atomically(session / "install-failed.json", '{"message": "%s"}' % MESSAGE)
        failure = [texts.TITLE_FAILED, MESSAGE, texts.FOOTER_FAILED]
        reader.wait_for_speech(*failure)
        if not looking:
            observe(1.0)
            assert reader.times_said(REOPEN_FOCUSED) == 0, "the button took the focus: %r" % reader.spoken()
            desktop.run(["xdotool", "windowactivate", "--sync", window])
        reader.wait_for_speech(REOPEN_FOCUSED)
        observe(1.0)
        expected = failure + [REOPEN_FOCUSED]
        repeated = {text: reader.times_said(text) for text in expected if reader.times_said(text) != 1}
        assert not repeated, "said more than once or not at all: %r in %r" % (repeated, reader.spoken())
        late = [text for text in failure if reader.first_said(text) > reader.first_said(REOPEN_FOCUSED)]
        assert not late, "heard after the focused button: %r in %r" % (late, reader.spoken())
    finally:
        reader.stop()

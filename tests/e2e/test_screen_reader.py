"""What the Orca screen reader says at each moment of an update, with no key pressed.

One Orca per scenario, started before the presenter; what it would speak is read from its debug
output and compared without spaces and punctuation.
"""
import pytest

from harness import recording_apps, roles
from harness.scenario import start_driver
from harness.screen_reader import ScreenReader

import steps
import texts

MESSAGE = "磁盘空间不足，安装已停止。"
FOOTER = texts.footer_with_versions("1.2.0", "1.3.0")
# Orca names the focused button with libatspi's word for its role, in English under the desktop's
# C.UTF-8 locale ("push button" in libatspi 2.46, "button" in 2.56).
REOPEN_FOCUSED = texts.REOPEN_BUTTON + " " + roles.PUSH_BUTTON


@pytest.fixture
def screen_reader(desktop, tmp_path):
    reader = ScreenReader(desktop, tmp_path / "orca")
    try:
        yield reader.start()
    finally:
        reader.stop()


def launch_only(presenter, session_dir, tmp_path, screen_reader):
    return [texts.WINDOW_TITLE, texts.TITLE_UPDATING, texts.DETAIL_PREPARING, FOOTER, texts.DETAIL_INSTALLING]


def failure(presenter, session_dir, tmp_path, screen_reader):
    steps.fail_installation(presenter, session_dir, MESSAGE)
    # The focus moves to the reopen button, which the screen reader names.
    return [texts.TITLE_FAILED, MESSAGE, texts.FOOTER_FAILED, REOPEN_FOCUSED]


# The app of the long wait's reopen: it fails a moment after its start, while the reopen's texts show.
APP_FAILING_AFTER_A_MOMENT = "#!/bin/sh\nsleep 0.3\nexit 3\n"
REASON_EXIT_3 = "无法打开应用“kestrova.AppDir”：该应用启动后立即退出（退出状态 3）。"


def long_wait_then_reopen_failure(presenter, session_dir, tmp_path, screen_reader):
    presenter.wait_for_frame(steps.buttons_showing, "the long-wait buttons", timeout=120 + 60)
    long_wait = [texts.DETAIL_TAKING_LONGER, texts.TITLE_LONG_WAIT, texts.DETAIL_LONG_WAIT, texts.FOOTER_LONG_WAIT,
                 REOPEN_FOCUSED]
    screen_reader.wait_for_speech(*long_wait)
    presenter.click(texts.REOPEN_BUTTON)
    presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED, REASON_EXIT_3)
    # The time text heard at 45 s is heard no more: the long wait's texts and the reopen's stay.
    return long_wait + [texts.TITLE_REOPENING, texts.TITLE_REOPEN_FAILED, REASON_EXIT_3]


def reopen_failure(presenter, session_dir, tmp_path, screen_reader):
    steps.fail_installation(presenter, session_dir, MESSAGE)
    presenter.click(texts.REOPEN_BUTTON)
    frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED)
    reason = [text for text in frame.label_texts() if text not in (texts.TITLE_REOPEN_FAILED, texts.FOOTER_FAILED)]
    assert len(reason) == 1 and reason[0], frame.dump()
    # A bundle that is missing fails at once: "正在启动 kestrova" may never reach the screen,
    # and what never showed is not announced either.
    return [texts.TITLE_REOPEN_FAILED, reason[0]]


def reopen_success(presenter, session_dir, tmp_path, screen_reader):
    steps.fail_installation(presenter, session_dir, MESSAGE)
    presenter.click(texts.REOPEN_BUTTON)
    presenter.wait_for_labels(texts.DETAIL_WAITING_FOR_APP)
    # The title stays while the detail moves on; "请稍候…" may pass by within one turn.
    return [texts.TITLE_REOPENING, texts.DETAIL_WAITING_FOR_APP]


def success(presenter, session_dir, tmp_path, screen_reader):
    start_driver(presenter.desktop, session_dir, "succeed", "--after", "1.5")
    presenter.wait_for_labels(texts.TITLE_DONE)
    return [texts.TITLE_DONE, texts.DETAIL_OPENING, texts.footer_updated_to("1.3.0")]


def app_for(scenario, tmp_path):
    if scenario is reopen_failure:
        return tmp_path / "gone" / "kestrova.AppDir"
    if scenario is long_wait_then_reopen_failure:
        return recording_apps.make_app(tmp_path / "apps", "appdir", None, script=APP_FAILING_AFTER_A_MOMENT)
    app = recording_apps.make_app(tmp_path / "apps", "appdir", tmp_path / "app-started")
    return app


SCENARIOS = [
    pytest.param(launch_only, id="launch-and-1.2s"),
    pytest.param(failure, id="failure-message-buttons"),
    pytest.param(long_wait_then_reopen_failure, id="long-wait-then-reopen-failure", marks=pytest.mark.long_wait),
    pytest.param(reopen_failure, id="reopen-failure-reason"),
    pytest.param(reopen_success, id="reopen-success"),
    pytest.param(success, id="success"),
]


@pytest.mark.screen_reader
@pytest.mark.parametrize("scenario", SCENARIOS)
def test_screen_reader_hears_every_display(screen_reader, launch, session_dir, tmp_path, scenario):
    presenter = launch(app_path=app_for(scenario, tmp_path))
    presenter.wait_for_window()
    expected = scenario(presenter, session_dir, tmp_path, screen_reader)
    screen_reader.wait_for_speech(*expected)
    # Each once: a screen reader that falls back on a name or description would say them twice,
    # and a text that a tick puts back is heard again.
    repeated = {text: screen_reader.times_said(text) for text in expected if screen_reader.times_said(text) != 1}
    assert not repeated, "said more than once: %r in %r" % (repeated, screen_reader.spoken())
    # What changed comes before the button that takes the focus because of it.
    if REOPEN_FOCUSED in expected:
        late = [text for text in expected[:expected.index(REOPEN_FOCUSED)]
                if screen_reader.first_said(text) > screen_reader.first_said(REOPEN_FOCUSED)]
        assert not late, "heard after the focused button: %r in %r" % (late, screen_reader.spoken())

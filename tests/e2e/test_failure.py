"""install-failed.json: the failure texts, the buttons, and the urgency hint."""
import json

import pytest

from harness import session_files, x11
from harness.scenario import start_driver
from harness.waiting import observe, wait_for

import steps
import texts

pytestmark = pytest.mark.sanitized

MESSAGE = "磁盘空间不足，安装已停止。"

FAILURE_FILES = [
    pytest.param(json.dumps({"message": MESSAGE}, ensure_ascii=False), MESSAGE, id="message"),
    pytest.param(json.dumps({"message": "<b>x</b> &amp;"}), "<b>x</b> &amp;", id="markup-shown-literally"),
    pytest.param("{\"message\": ", texts.DETAIL_FAILED_FALLBACK, id="truncated-json"),
    pytest.param("[]", texts.DETAIL_FAILED_FALLBACK, id="not-an-object"),
    pytest.param("{}", texts.DETAIL_FAILED_FALLBACK, id="no-message"),
    pytest.param(json.dumps({"message": ""}), texts.DETAIL_FAILED_FALLBACK, id="empty-message"),
    pytest.param(json.dumps({"message": 42}), texts.DETAIL_FAILED_FALLBACK, id="message-not-text"),
]


@pytest.mark.parametrize("content, detail", FAILURE_FILES)
def test_failure_file_shows_the_failure_and_the_buttons(shown, desktop, session_dir, content, detail):
    start_driver(desktop, session_dir, "fail", "--content", content)
    frame = shown.wait_for_frame(steps.failure_shown, "the failure with its buttons")

    assert sorted(frame.label_texts()) == sorted([texts.TITLE_FAILED, detail, texts.FOOTER_FAILED])
    low, value, _ = frame.find("progress bar").value
    assert value == low, "progress bar not empty: %r" % (frame.find("progress bar").value,)
    wait_for(lambda: x11.wm_hints_flags(desktop, shown.window) & x11.URGENCY_HINT, what="the urgency hint")
    assert not (session_dir / session_files.FINISHED).exists()
    assert not shown.exited(), "the presenter closed by itself after a failure"


def test_urgency_hint_is_raised_once_and_window_stays(shown, desktop, session_dir):
    hints = x11.PropertySpy(desktop, shown.window, "WM_HINTS", format_="32i")
    steps.fail_installation(shown, session_dir)
    wait_for(lambda: x11.wm_hints_flags(desktop, shown.window) & x11.URGENCY_HINT, what="the urgency hint")
    # Watch several of the presenter's 0.25 s ticks: the hint must not be raised again and again.
    observe(2.0)
    hints.stop()
    urgent = [bool(value & x11.URGENCY_HINT) for _, value in hints.values if value is not None]
    raised = sum(1 for before, after in zip([False] + urgent, urgent) if after and not before)
    assert raised == 1, "urgency raised %d times: %r" % (raised, urgent)
    assert x11.visible_windows(desktop, shown.pid) == [shown.window]

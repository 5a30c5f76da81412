"""The progress bar as assistive technology reads it: no value while it sweeps, full on success,
empty after a failure, with the events that tell a screen reader so."""
import pytest

from harness.scenario import start_driver
from harness.waiting import wait_for

import steps
import texts

VALUE_CHANGED = "object:property-change:accessible-value"
INDETERMINATE_CHANGED = "object:state-changed:indeterminate"


def bar_events(presenter, event_type):
    return [event for event in presenter.desktop.agent.history(presenter.pid)
            if event["type"] == event_type and event["role"] == "progress bar"]


def test_the_sweeping_bar_is_indeterminate(shown):
    bar = shown.frame().find("progress bar", texts.PROGRESS_NAME)
    assert "indeterminate" in bar.states, bar.states
    # With the indeterminate state, a value of 0 is what screen readers take for "no value".
    assert bar.value == [0, 0, 100]


def succeed(presenter, session_dir):
    start_driver(presenter.desktop, session_dir, "succeed", "--after", "0.2")
    presenter.wait_for_labels(texts.TITLE_DONE)


def fail(presenter, session_dir):
    steps.fail_installation(presenter, session_dir)


@pytest.mark.parametrize("outcome, value", [(succeed, 100), (fail, 0)], ids=["success", "failure"])
def test_the_bar_reports_its_outcome(shown, session_dir, outcome, value):
    outcome(shown, session_dir)
    bar = shown.frame().find("progress bar", texts.PROGRESS_NAME)
    assert "indeterminate" not in bar.states, bar.states
    assert bar.value == [0, value, 100]
    wait_for(lambda: [e for e in bar_events(shown, INDETERMINATE_CHANGED) if not e["detail1"]],
             what="the indeterminate state to be cleared")
    if value != 0:
        # The fill is announced, so a screen reader reads the new value; the bridge's event
        # carries no number of its own.
        wait_for(lambda: bar_events(shown, VALUE_CHANGED), what="a value change of the bar")

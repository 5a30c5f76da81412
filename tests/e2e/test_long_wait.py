"""No word from the installer for minutes: the texts move on by elapsed time (real time, ~2 minutes)."""
import time

import pytest

from harness import x11
from harness.waiting import observe, wait_for

import steps
import texts

FOOTER = texts.footer_with_versions("1.2.0", "1.3.0")
LONG_WAIT_TEXTS = sorted([texts.TITLE_LONG_WAIT, texts.DETAIL_LONG_WAIT, texts.FOOTER_LONG_WAIT])


@pytest.mark.long_wait
def test_texts_follow_elapsed_time_and_offer_the_buttons_after_two_minutes_which_stay(launch, desktop, session_dir):
    launched = time.monotonic()
    presenter = launch()
    presenter.wait_for_window()
    assert not steps.buttons_showing(presenter.frame())

    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    assert time.monotonic() - launched >= 1.2

    frame = presenter.wait_for_labels(texts.DETAIL_TAKING_LONGER, timeout=45 + 60)
    assert time.monotonic() - launched >= 45
    assert sorted(frame.label_texts()) == sorted([texts.TITLE_UPDATING, texts.DETAIL_TAKING_LONGER, FOOTER])
    assert not steps.buttons_showing(frame)
    assert not x11.wm_hints_flags(desktop, presenter.window) & x11.URGENCY_HINT

    frame = presenter.wait_for_frame(steps.buttons_showing, "the buttons", timeout=120 - 45 + 60)
    long_wait_shown = time.monotonic()
    assert long_wait_shown - launched >= 120
    long_wait_detail = presenter.first_seen(texts.DETAIL_LONG_WAIT)
    assert long_wait_detail - launched >= 120
    frame = presenter.wait_for_labels(texts.TITLE_LONG_WAIT, texts.DETAIL_LONG_WAIT, texts.FOOTER_LONG_WAIT)
    assert steps.buttons_showing(frame)
    # The buttons wait for the user: the window asks for attention, as after a failure.
    wait_for(lambda: x11.wm_hints_flags(desktop, presenter.window) & x11.URGENCY_HINT, what="the urgency hint")

    # The long-wait display stays for as long as no file comes: the ticks go on and set no text.
    observe(2.0)  # eight poll ticks
    assert sorted(presenter.frame().label_texts()) == LONG_WAIT_TEXTS
    # A file still changes it, so the ticks ran all along.
    steps.fail_installation(presenter, session_dir, "磁盘空间不足，安装已停止。")
    failure = presenter.first_seen(texts.TITLE_FAILED)
    between = [text for when, text in presenter.texts_seen() if long_wait_detail < when < failure]
    assert texts.DETAIL_TAKING_LONGER not in between, "the long wait gave way to the time text: %r" % between
    assert not presenter.exited()

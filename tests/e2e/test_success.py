"""The new version started: success texts, presenter-finished, a short fade, exit 0."""
import pytest

from harness import processes, session_files, x11
from harness.scenario import start_driver

import texts

pytestmark = pytest.mark.sanitized


@pytest.mark.parametrize("target, footer", [
    ("1.3.0", texts.footer_updated_to("1.3.0")),
    (None, texts.FOOTER_NO_TARGET),
], ids=["with-target-version", "without-target-version"])
def test_app_ready_shows_success_then_fades_out_and_exits_0(launch, desktop, session_dir, target, footer):
    presenter = launch(target_version=target)
    window = presenter.wait_for_window()
    opacity = x11.PropertySpy(desktop, window, "_NET_WM_WINDOW_OPACITY")
    driver = start_driver(desktop, session_dir, "succeed", "--after", "0.5")

    frame = presenter.wait_for_labels(texts.TITLE_DONE, texts.DETAIL_OPENING, footer)
    assert len(frame.label_texts()) == 3, frame.dump()
    low, value, high = frame.find("progress bar").value
    assert value == high, "progress bar at %r of %r..%r" % (value, low, high)
    finished = session_dir / session_files.FINISHED
    assert finished.exists(), "presenter-finished missing once the success texts show"
    success_shown = presenter.first_seen(texts.TITLE_DONE)

    assert presenter.wait_exit(15) == 0, presenter.output_text()
    assert processes.wait_exit(driver, 15) == 0
    opacity.stop()

    fade = [(when, value) for when, value in opacity.values if value is not None and value < x11.OPACITY_OPAQUE]
    levels = [value for _, value in fade]
    assert len(levels) >= 3, "no fade seen: %r" % opacity.values
    assert levels == sorted(levels, reverse=True) and len(set(levels)) >= 3, "opacity not falling: %r" % levels
    # The success texts stay readable for a moment before the fade starts.
    assert fade[0][0] - success_shown >= 0.4, "fade started %.2f s after success" % (fade[0][0] - success_shown)
    assert sorted(p.name for p in session_dir.iterdir()) == sorted(
        [session_files.READY, session_files.FINISHED, session_files.APP_READY])

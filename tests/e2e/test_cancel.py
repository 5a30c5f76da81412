"""cancel: the installer gave up; the presenter leaves at once, without a fade or presenter-finished."""
import time

import pytest

from harness import processes, session_files, x11
from harness.presenter import PresenterView, arguments
from harness.scenario import child_of, start_driver
from harness.waiting import wait_for

import steps
import texts

pytestmark = pytest.mark.sanitized


def test_cancel_closes_the_window_at_once_with_status_0(binary, desktop, session_dir, app_path):
    # The driver starts the presenter itself and exits with its status.
    command = [binary, *arguments(session_dir, app_path, source_version="1.2.0", target_version="1.3.0")]
    driver = start_driver(desktop, session_dir, "cancel", "--after", "1", command=command)
    presenter = PresenterView(desktop, child_of(driver))
    window = presenter.wait_for_window()
    opacity = x11.PropertySpy(desktop, window, "_NET_WM_WINDOW_OPACITY")
    assert texts.TITLE_UPDATING in presenter.frame().label_texts()

    cancel = session_dir / session_files.CANCEL
    wait_for(cancel.exists, what="the cancel file")
    cancelled = time.monotonic()
    assert processes.wait_exit(driver, 15) == 0, "presenter (through the driver) did not exit with 0"
    # One 0.25 s poll and no fade; the bound only allows for a loaded machine.
    assert time.monotonic() - cancelled < 5
    wait_for(opacity.ended, what="the window to go")
    opacity.stop()
    assert [v for _, v in opacity.values if v is not None and v < x11.OPACITY_OPAQUE] == [], "the window faded"
    assert not (session_dir / session_files.FINISHED).exists()


def wait_for_ready(presenter, session_dir):
    wait_for((session_dir / session_files.READY).exists, what="presenter-ready")


def wait_for_installing(presenter, session_dir):
    presenter.wait_for_labels(texts.DETAIL_INSTALLING)


def wait_for_failure(presenter, session_dir):
    steps.fail_installation(presenter, session_dir)


# Right at presenter-ready the font and painter threads may still be at work; later the bar
# sweeps, or stands empty once a failure shows.
@pytest.mark.parametrize("reach", [wait_for_ready, wait_for_installing, wait_for_failure],
                         ids=["at-ready", "installing", "failure-shown"])
def test_cancel_ends_the_presenter_with_status_0_in_every_phase(launch, session_dir, reach):
    presenter = launch()
    reach(presenter, session_dir)
    (session_dir / session_files.CANCEL).touch()
    assert presenter.wait_exit(15) == 0, presenter.output_text()
    assert not (session_dir / session_files.FINISHED).exists()

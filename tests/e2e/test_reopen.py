"""The reopen button: starting the app in each layout, and failing to."""
import pytest

from harness import processes, recording_apps, session_files, x11
from harness.waiting import wait_for

import steps
import texts


@pytest.mark.parametrize("layout", recording_apps.LAYOUTS)
def test_reopen_starts_the_app_which_outlives_the_presenter(launch, desktop, session_dir, tmp_path, layout):
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", layout, record)
    presenter = launch(app_path=app)
    window = presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    opacity = x11.PropertySpy(desktop, window, "_NET_WM_WINDOW_OPACITY")

    presenter.click(texts.REOPEN_BUTTON)
    presenter.wait_for_labels(texts.DETAIL_WAITING_FOR_APP)
    assert presenter.first_seen(texts.TITLE_REOPENING) <= presenter.first_seen(texts.DETAIL_WAITING_FOR_APP)
    presenter.first_seen(texts.DETAIL_REOPENING)
    app_pid, _ = wait_for(lambda: recording_apps.read_record(record), what="the app to start")
    assert processes.is_running(app_pid)
    assert presenter.zombie_children() == [], "the presenter left unreaped children"

    assert presenter.wait_exit(15) == 0, presenter.output_text()
    opacity.stop()
    assert [v for _, v in opacity.values if v is not None and v < x11.OPACITY_OPAQUE], "no fade before exit"
    assert processes.is_running(app_pid), "the app ended with the presenter (state %r)" % processes.process_state(app_pid)
    assert not (session_dir / session_files.FINISHED).exists()


def unusable_app(root, kind):
    if kind == "missing":
        return root / "gone" / "kestrova.AppDir"
    empty = root / "empty" / "kestrova.AppDir"  # nothing to start inside
    empty.mkdir(parents=True)
    return empty


@pytest.mark.parametrize("kind", ["missing", "empty-dir"])
def test_reopen_of_an_unusable_app_says_so_and_keeps_the_window(launch, session_dir, tmp_path, kind):
    presenter = launch(app_path=unusable_app(tmp_path, kind))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.REOPEN_BUTTON)
    frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED)
    details = [text for text in frame.label_texts() if text != texts.TITLE_REOPEN_FAILED]
    assert any("kestrova" in text for text in details), "no error naming the app: %r" % details
    assert steps.buttons_showing(frame)
    assert not presenter.exited()

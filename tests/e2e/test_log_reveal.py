"""The show-log button asks the file browser to show the log dir (or the session dir without one)."""
import pytest

from harness.file_manager import path_of_file_uri
from harness.waiting import wait_for

import steps
import texts


@pytest.mark.parametrize("log_dir, log_dir_exists, revealed", [
    (None, False, "session"),
    ("日志 目录", True, "log"),
    ("missing logs", False, "session"),
], ids=["no-log-path", "existing-log-dir", "missing-log-dir"])
def test_show_log_reveals_the_log_dir_in_the_file_browser(
        launch, file_manager, session_dir, tmp_path, log_dir, log_dir_exists, revealed):
    log_path = None if log_dir is None else tmp_path / log_dir  # --log-path names the logs dir
    if log_dir_exists:
        log_path.mkdir()
        (log_path / "update.log").write_text("installing\n")
    presenter = launch(log_path=log_path)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.SHOW_LOG_BUTTON)
    calls = wait_for(file_manager.calls, what="a call to the file browser")
    assert len(calls) == 1, calls
    assert calls[0]["method"] == "ShowItems" and calls[0]["startup_id"] == ""
    assert len(calls[0]["uris"]) == 1, calls
    uri = calls[0]["uris"][0]
    assert uri.isascii() and " " not in uri, "not an escaped URI: %r" % uri
    expected = session_dir if revealed == "session" else log_path
    assert path_of_file_uri(uri).resolve() == expected.resolve()
    assert not presenter.exited()

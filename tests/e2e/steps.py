"""Sequences several tests share: bringing a shown presenter into a given state."""
from pathlib import Path

from harness import processes, roles, session_files
from harness.scenario import start_driver
from harness.waiting import EVENT_TIMEOUT

import texts


def fail_installation(presenter, session_dir, message="磁盘空间不足，安装已停止。"):
    """Has the installer report a failure; returns the frame once the failure is shown."""
    driver = start_driver(presenter.desktop, session_dir, "fail", "--message", message)
    frame = presenter.wait_for_frame(failure_shown, "the failure with its buttons")
    assert processes.wait_exit(driver, 15) == 0
    return frame


def buttons_showing(frame):
    buttons = [frame.find(roles.PUSH_BUTTON, name) for name in (texts.REOPEN_BUTTON, texts.SHOW_LOG_BUTTON)]
    return all(button.showing for button in buttons)


def failure_shown(frame):
    # The buttons are mapped on the frame after the texts change, so both are awaited together.
    return texts.TITLE_FAILED in frame.label_texts() and buttons_showing(frame)


def reports_success(presenter, session_dir):
    """The presenter still answers the session files: app-ready.json brings success and exit 0."""
    session_files.write_atomically(Path(session_dir) / session_files.APP_READY, '{"pid": 1}')
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    presenter.first_seen(texts.TITLE_DONE)  # shown for under a second, so found among the recorded changes
    assert (Path(session_dir) / session_files.FINISHED).is_file()

"""Sequences several tests share: bringing a shown presenter into a given state."""
from harness import processes, roles
from harness.scenario import start_driver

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

"""The failure is listed by mapping the window afresh: the new map waits until the window manager
has let the withdrawn window go, also where it is slow to."""
import sys
from pathlib import Path

from harness.desktop import Desktop
from harness.session_files import write_atomically
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for
from presenter_window import start_presenter
from window_managers import root_windows

MANAGER = Path(__file__).with_name("slow_window_manager.py")


def test_the_window_is_mapped_again_only_once_the_window_manager_has_let_it_go(presenter, tmp_path):
    log = tmp_path / "manager.log"
    log.touch()
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        desktop.spawn([sys.executable, MANAGER, log], log_name="slow-window-manager")
        wait_for(lambda: root_windows(desktop, "_NET_SUPPORTING_WM_CHECK"), STARTUP_TIMEOUT,
                 what="the window manager")
        process, session = start_presenter(desktop, presenter, tmp_path)
        window = wait_for(lambda: (desktop.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                          what="the presenter's window")
        write_atomically(session / "install-failed.json", '{"message": "磁盘空间不足"}')
        wait_for(lambda: "withdrawn %d" % window in log.read_text(), EVENT_TIMEOUT, what="the withdrawal")
        wait_for(lambda: log.read_text().count("manage %d\n" % window) == 2, EVENT_TIMEOUT, what="the new map")
        lines = log.read_text().splitlines()
        assert lines[lines.index(next(line for line in lines if line.startswith("withdrawn"))):] == [
            "withdrawn %d" % window, "manage %d" % window], "mapped before the window manager let it go"
        assert desktop.windows_of(process) == [window]

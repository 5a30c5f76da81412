"""The show-log button asks the file browser to show the log dir (or the session dir without one)."""
import os
import select
import shutil
import signal
import subprocess
import time
from pathlib import Path

import pytest

from harness import processes
from harness.file_manager import path_of_file_uri
from harness.waiting import STARTUP_TIMEOUT, WaitTimeout, observe, wait_for

import steps
import texts

pytestmark = pytest.mark.sanitized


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


def _bus_processes(token):
    """The message buses and bus launchers running in this desktop, by process id."""
    found = set()
    for pid in processes.tagged_processes(token):
        try:
            name = Path("/proc/%d/comm" % pid).read_text().strip()
        except OSError:
            continue
        if name in ("dbus-daemon", "dbus-launch"):
            found.add(pid)
    return found


def _recording_folder_handler(root):
    """XDG data and config dirs whose default folder handler records the folder it was given."""
    root.mkdir(parents=True)
    record = root / "opened-folder"
    handler = root / "open-folder"
    handler.write_text("#!/bin/sh\nprintf '%%s\\n' \"$1\" > %s.tmp && mv %s.tmp %s\n" % ((record,) * 3))
    handler.chmod(0o755)
    applications = root / "data" / "applications"
    applications.mkdir(parents=True)
    (applications / "kestrova-test-folders.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Folders\nNoDisplay=true\nMimeType=inode/directory;\n"
        "Exec=%s %%f\n" % handler)
    config = root / "config"
    config.mkdir()
    (config / "mimeapps.list").write_text("[Default Applications]\ninode/directory=kestrova-test-folders.desktop\n")
    return {"XDG_DATA_HOME": str(root / "data"), "XDG_CONFIG_HOME": str(config)}, record


def test_without_a_session_bus_the_folder_opens_and_no_bus_is_started(launch, desktop, session_dir, tmp_path):
    # The accessibility bus is named directly, so the test can press the button, while the
    # presenter has no session bus to find it (or anything else) through.
    a11y = desktop.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.a11y.Bus.GetAddress"]).stdout.decode()
    handler_env, record = _recording_folder_handler(tmp_path / "handler")
    env = {k: v for k, v in desktop.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    env.update(handler_env, AT_SPI_BUS_ADDRESS=a11y.strip()[2:-3])
    assert not (Path(env["XDG_RUNTIME_DIR"]) / "bus").exists()
    buses_before = _bus_processes(desktop.token)

    presenter = launch(env=env)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    presenter.click(texts.SHOW_LOG_BUTTON)

    opened = wait_for(lambda: record.exists() and record.read_text().strip(), what="the folder handler")
    # Nothing can select the session directory in its parent: it opens itself, showing its files.
    assert Path(opened).resolve() == session_dir.resolve()
    observe(1.0)
    assert _bus_processes(desktop.token) == buses_before, "the presenter started a session bus of its own"
    assert not presenter.exited()


def _visible_windows_named(desktop, name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], env=desktop.env,
                           capture_output=True, text=True, timeout=STARTUP_TIMEOUT)
    return found.stdout.split()


def _other_file_managers_on_the_bus():
    """The session services other than Caja's that the bus would start for FileManager1 as well."""
    return [service.name for service in Path("/usr/share/dbus-1/services").glob("*.service")
            if "org.freedesktop.FileManager1" in service.read_text(errors="replace")
            and "/caja " not in service.read_text(errors="replace")]


# How long the presenter waits for the answer of a file manager that already runs
# (revealTimeoutMilliseconds in src/platform/linux/workspace/DesktopFileViewer.h).
ANSWER_BOUND = 5.0


def _wait_for_caja_to_take_its_name(desktop, monitor):
    """The process of the Caja that takes its own application name on the desktop's bus, as it
    starts, before it takes the file manager's; read from a running dbus-monitor's output."""
    deadline = time.monotonic() + STARTUP_TIMEOUT
    lines = b""
    while b'string "org.mate.Caja"' not in lines:
        ready, _, _ = select.select([monitor.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise WaitTimeout("Caja did not take its name on the bus within %.0f s" % STARTUP_TIMEOUT)
        lines += os.read(monitor.stdout.fileno(), 4096)
    for pid in processes.tagged_processes(desktop.token):
        try:
            command = Path("/proc/%d/cmdline" % pid).read_bytes().split(b"\0")
        except OSError:
            continue
        if Path(command[0].decode(errors="replace")).name == "caja" and b"--no-default-window" in command:
            return pid
    raise AssertionError("no Caja started by the bus")


@pytest.mark.skipif(shutil.which("caja") is None, reason="needs Caja (scripts/packages/test.txt installs it)")
@pytest.mark.skipif(bool(_other_file_managers_on_the_bus()),
                    reason="the bus may start another file manager than Caja: %s" % _other_file_managers_on_the_bus())
def test_caja_slower_to_start_than_a_running_file_manager_answers_still_shows_the_folder(
        launch, desktop, session_dir, tmp_path):
    # A loaded machine: Caja, started by the bus for ShowItems, is held still once it has taken its
    # own name, for longer than the presenter gives a file manager that already runs to answer. A
    # folder asked of Caja meanwhile would go to that instance, which quits without showing it.
    log_path = tmp_path / "kestrova-reveal-parent" / "kestrova-logs"
    log_path.mkdir(parents=True)
    monitor = desktop.spawn(["dbus-monitor", "--session",
                             "type='signal',member='NameOwnerChanged',arg0='org.mate.Caja'"],
                            stdout=subprocess.PIPE)
    presenter = launch(log_path=log_path)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.SHOW_LOG_BUTTON)
    caja = _wait_for_caja_to_take_its_name(desktop, monitor)
    os.kill(caja, signal.SIGSTOP)
    try:
        # The slow start itself, not a wait for an event.
        time.sleep(ANSWER_BOUND + 1.0)
    finally:
        os.kill(caja, signal.SIGCONT)
    wait_for(lambda: _visible_windows_named(desktop, log_path.name), STARTUP_TIMEOUT,
             what="a Caja window of the log folder")
    assert not presenter.exited()


@pytest.mark.skipif(shutil.which("caja") is None, reason="needs Caja (scripts/packages/test.txt installs it)")
@pytest.mark.skipif(bool(_other_file_managers_on_the_bus()),
                    reason="the bus may start another file manager than Caja: %s" % _other_file_managers_on_the_bus())
def test_caja_that_leaves_without_answering_still_shows_the_folder(launch, desktop, session_dir, tmp_path):
    # Caja, started by the bus for ShowItems, leaves the bus about 0.15 s later without answering;
    # the log folder must open once it has gone, in a window of Caja's that names it.
    log_path = tmp_path / "kestrova-reveal-parent" / "kestrova-logs"
    log_path.mkdir(parents=True)
    presenter = launch(log_path=log_path)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    assert _visible_windows_named(desktop, log_path.name) == []

    presenter.click(texts.SHOW_LOG_BUTTON)
    wait_for(lambda: _visible_windows_named(desktop, log_path.name), STARTUP_TIMEOUT,
             what="a Caja window of the log folder")
    assert not presenter.exited()

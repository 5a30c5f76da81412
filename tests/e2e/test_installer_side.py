"""What an installer learns of the presenter, and what the presenter learns of the installer: the
reopen told by presenter-reopened, an installer killed under the window (--installer-pid), the
accessibility socket gone after every end, a session directory the presenter may not read, and
--version."""
import os
import pwd
import shutil
import signal
import subprocess
import time

import pytest

from harness import recording_apps, session_files
from harness.presenter import Presenter, PresenterView, arguments
from harness.screen_reader import ScreenReader
from harness.waiting import EVENT_TIMEOUT, wait_for

import steps
import texts

REOPENED = "presenter-reopened"


def atspi_sockets(desktop):
    return sorted(name for name in os.listdir(desktop.runtime) if name.startswith("at-spi2-socket-"))


def talked_to(presenter, desktop):
    """The window read through AT-SPI, as a screen reader reads it: the bridge then has a socket of
    the process's own for the reader to talk to it directly."""
    presenter.wait_for_window()
    wait_for(lambda: "at-spi2-socket-%d" % presenter.pid in atspi_sockets(desktop),
             what="the accessibility bridge's socket for the presenter")


# Each way the presenter ends, from a window a screen reader has read.
def end_by_success(presenter, session_dir):
    session_files.write_atomically(session_dir / session_files.APP_READY, "{}")


def end_by_cancel(presenter, session_dir):
    (session_dir / session_files.CANCEL).touch()


def end_by_reopen_after_failure(presenter, session_dir):
    steps.fail_installation(presenter, session_dir)
    presenter.click(texts.REOPEN_BUTTON)


def end_by_sigterm(presenter, session_dir):
    presenter.process.send_signal(signal.SIGTERM)


@pytest.mark.parametrize("end, status", [(end_by_success, 0), (end_by_cancel, 0), (end_by_reopen_after_failure, 0),
                                         (end_by_sigterm, -signal.SIGTERM)],
                         ids=["success", "cancel", "failure-then-reopen", "sigterm"])
def test_the_accessibility_socket_is_gone_after_the_end(desktop, binary, session_dir, tmp_path, end, status):
    app = recording_apps.make_app(tmp_path / "apps", "appdir", tmp_path / "app-started")
    presenter = Presenter(desktop, binary, arguments(session_dir, app))
    talked_to(presenter, desktop)
    end(presenter, session_dir)
    # SIGTERM still ends the process by that signal, as installers have seen it.
    assert presenter.wait_exit(EVENT_TIMEOUT) == status, presenter.output_text()
    assert atspi_sockets(desktop) == [], "left behind in $XDG_RUNTIME_DIR"


@pytest.mark.screen_reader
def test_after_orca_has_read_the_window_its_socket_goes_with_the_presenter(desktop, binary, session_dir, app_path,
                                                                           tmp_path):
    reader = ScreenReader(desktop, tmp_path / "orca")
    try:
        reader.start()
        presenter = Presenter(desktop, binary, arguments(session_dir, app_path))
        presenter.wait_for_window()
        reader.wait_for_speech(texts.TITLE_UPDATING)
        socket = "at-spi2-socket-%d" % presenter.pid
        wait_for(lambda: socket in atspi_sockets(desktop), what="the bridge's socket, asked for by Orca or the agent")
        end_by_cancel(presenter, session_dir)
        assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
        assert socket not in atspi_sockets(desktop)
    finally:
        reader.stop()


def test_a_reopen_from_the_failure_is_told_by_presenter_reopened(desktop, binary, session_dir, tmp_path):
    app = recording_apps.make_app(tmp_path / "apps", "appdir", tmp_path / "app-started")
    presenter = Presenter(desktop, binary, arguments(session_dir, app))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    presenter.click(texts.REOPEN_BUTTON)
    reopened = session_dir / REOPENED
    # Written once the application has started, before the window fades out and the process ends.
    wait_for(lambda: session_files.marker_is_valid(reopened), what=REOPENED)
    assert presenter.process.poll() is None, "the marker came only after the end"
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    assert session_files.marker_is_valid(reopened)
    assert not (session_dir / session_files.FINISHED).exists()
    assert recording_apps.read_record(tmp_path / "app-started") is not None


@pytest.mark.long_wait
def test_a_reopen_from_the_long_wait_is_told_and_leaves_no_socket(desktop, binary, session_dir, tmp_path):
    app = recording_apps.make_app(tmp_path / "apps", "appdir", tmp_path / "app-started")
    presenter = Presenter(desktop, binary, arguments(session_dir, app))
    talked_to(presenter, desktop)
    presenter.wait_for_frame(steps.buttons_showing, "the long wait's buttons", timeout=180)
    assert texts.TITLE_LONG_WAIT in presenter.frame().label_texts()
    presenter.click(texts.REOPEN_BUTTON)
    wait_for(lambda: session_files.marker_is_valid(session_dir / REOPENED), what=REOPENED)
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    assert not (session_dir / session_files.FINISHED).exists()
    assert atspi_sockets(desktop) == []


def installer_script(binary, session_dir, app_path):
    """A shell installer that starts the window with its own process id and waits for it."""
    command = " ".join("'%s'" % word for word in [str(binary), *arguments(session_dir, app_path)])
    return "%s --installer-pid $$ & echo $! > presenter.pid; wait" % command


def test_an_installer_killed_under_the_window_leaves_a_failure_the_user_can_act_on(desktop, binary, session_dir,
                                                                                   tmp_path):
    app_path = recording_apps.make_app(tmp_path / "apps", "appdir", tmp_path / "app-started")
    installer = desktop.spawn(["sh", "-c", installer_script(binary, session_dir, app_path)], cwd=tmp_path)
    pid_file = tmp_path / "presenter.pid"
    wait_for(lambda: pid_file.exists() and pid_file.read_text().strip(), what="the presenter's pid")
    presenter = PresenterView(desktop, int(pid_file.read_text()))
    presenter.wait_for_window()
    wait_for((session_dir / session_files.READY).exists, what=session_files.READY)
    installer.send_signal(signal.SIGKILL)
    installer.wait(EVENT_TIMEOUT)

    frame = presenter.wait_for_frame(
        lambda f: texts.DETAIL_FAILED_FALLBACK in f.label_texts() and steps.buttons_showing(f),
        "the failure with the fixed text and the buttons")
    assert texts.TITLE_FAILED in frame.label_texts()
    assert texts.FOOTER_FAILED in frame.label_texts()
    assert not presenter.exited(), "the presenter went with its installer"
    # The user's way out, as from any failure: the reopen starts the application and ends the window.
    presenter.click(texts.REOPEN_BUTTON)
    wait_for(lambda: recording_apps.read_record(tmp_path / "app-started"), what="the app to start")
    wait_for(presenter.exited, what="the presenter to end")
    assert session_files.marker_is_valid(session_dir / REOPENED)


def test_an_installer_that_is_gone_at_start_counts_as_ended(desktop, binary, session_dir, app_path):
    gone = subprocess.Popen(["true"])
    gone.wait()
    presenter = Presenter(desktop, binary, [*arguments(session_dir, app_path), "--installer-pid", str(gone.pid)])
    presenter.wait_for_window()
    presenter.wait_for_labels(texts.DETAIL_FAILED_FALLBACK)
    (session_dir / session_files.CANCEL).touch()
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0


def test_an_installer_that_writes_its_result_and_ends_is_obeyed(desktop, binary, session_dir, app_path):
    """The updated application's app-ready.json just after the installer's end: success, not the failure."""
    installer = subprocess.Popen(["sleep", "600"])
    presenter = Presenter(desktop, binary, [*arguments(session_dir, app_path), "--installer-pid", str(installer.pid)])
    presenter.wait_for_window()
    installer.kill()
    installer.wait()
    session_files.write_atomically(session_dir / session_files.APP_READY, "{}")
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0
    assert session_files.marker_is_valid(session_dir / session_files.FINISHED)
    assert texts.DETAIL_FAILED_FALLBACK not in [text for _, text in presenter.texts_seen()]


def without_access(session_dir, mode):
    """Makes the session directory one the presenter may not read (0700) or write (0755) into, as
    one of another user: owned by nobody when the tests run as root (the presenter then runs
    without the capabilities that let root past file modes), else our own with no permission."""
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(session_dir, nobody.pw_uid, nobody.pw_gid)
        os.chmod(session_dir, mode)
        return ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"]
    os.chmod(session_dir, mode & 0o500 if mode == 0o755 else 0)
    return []


@pytest.mark.parametrize("mode, lines", [
    (0o700, ["cannot read the session directory {dir}: Permission denied",
             "cannot write {dir}/presenter-ready: Permission denied"]),
    (0o755, ["cannot write {dir}/presenter-ready: Permission denied"]),
], ids=["0700", "0755"])
def test_a_session_directory_of_another_user_is_told_once_on_standard_error(desktop, binary, session_dir, app_path,
                                                                           mode, lines):
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        pytest.skip("setpriv is needed to run without the capabilities that pass file modes")
    prefix = without_access(session_dir, mode)
    presenter = Presenter(desktop, prefix[0] if prefix else binary,
                          [*prefix[1:], *([str(binary)] if prefix else []), *arguments(session_dir, app_path)])
    presenter.wait_for_window()
    # Many ticks later (the 1.2 s text), each cause has been told once.
    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    expected = sorted("KestrovaUpdatePresenter: " + line.format(dir=session_dir) for line in lines)
    told = lambda: sorted(presenter.output_text().splitlines())
    wait_for(lambda: told() == expected, what="the lines %r; seen %r" % (expected, presenter.output_text()))
    time.sleep(1)  # four more ticks, to see that nothing is told again
    assert told() == expected
    assert presenter.process.poll() is None
    os.chmod(session_dir, 0o777)
    (session_dir / session_files.CANCEL).touch()
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0


def test_a_failure_report_the_presenter_may_not_read_is_told_and_gives_the_general_text(desktop, binary, session_dir,
                                                                                       app_path):
    """The report written 0600 under umask 077 by an installer of another user."""
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        pytest.skip("setpriv is needed to run without the capabilities that pass file modes")
    report = session_dir / session_files.INSTALL_FAILED
    report.write_text('{"message":"磁盘空间不足"}')
    os.chmod(report, 0o600)
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(report, nobody.pw_uid, nobody.pw_gid)
        command = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--", str(binary)]
    else:
        os.chmod(report, 0)
        command = [str(binary)]
    presenter = Presenter(desktop, command[0], [*command[1:], *arguments(session_dir, app_path)])
    presenter.wait_for_window()
    presenter.wait_for_labels(texts.TITLE_FAILED, texts.DETAIL_FAILED_FALLBACK)
    line = "KestrovaUpdatePresenter: cannot read the failure report %s: Permission denied" % report
    wait_for(lambda: presenter.output_text().splitlines() == [line], what="the line; seen %r" % presenter.output_text())
    (session_dir / session_files.CANCEL).touch()
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0
    assert presenter.output_text().splitlines() == [line]


def test_version_prints_one_line_and_exits_0(binary):
    run = subprocess.run([str(binary), "--version"], capture_output=True, timeout=30)
    assert run.returncode == 0
    assert run.stderr == b""
    name, version = run.stdout.decode().rstrip("\n").split(" ")
    assert run.stdout.endswith(b"\n") and run.stdout.count(b"\n") == 1
    assert name == "KestrovaUpdatePresenter"
    assert all(part.isdigit() for part in version.split(".")) and version.count(".") == 2
    # Only where an option word stands: as a value it stays a value, and the usual rules apply.
    run = subprocess.run([str(binary), "--log-path", "--version"], capture_output=True, timeout=30)
    assert (run.returncode, run.stdout, run.stderr) == (2, b"", texts.USAGE_ERROR)

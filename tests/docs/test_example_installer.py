"""The guide's example installer, run against the real presenter under a private X server."""
import json
import os
import signal
import subprocess

import pytest

from conftest import DOCS
from harness.desktop import Desktop
from harness.processes import end_process_group, is_running, wait_exit
from harness.silent_display import SilentXDisplay
from harness.session_files import marker_is_valid, write_atomically
from harness.waiting import STARTUP_TIMEOUT, wait_for

INSTALLER = DOCS / "examples" / "example-installer.sh"


def make_app(directory, version, with_app_run=True):
    """An AppDir whose AppRun leaves a file behind, so a test can see that it was started."""
    directory.mkdir()
    (directory / "VERSION").write_text(version)
    if with_app_run:
        app_run = directory / "AppRun"
        app_run.write_text('#!/bin/sh\necho "%s" > "$(dirname "$0")/../started-%s"\n' % (version, version))
        app_run.chmod(0o755)
    return directory


@pytest.fixture
def apps(tmp_path):
    return make_app(tmp_path / "new", "1.3.0"), make_app(tmp_path / "kestrova.AppDir", "1.2.0")


@pytest.fixture
def desktop(tmp_path):
    with Desktop(tmp_path / "desktop", accessibility=False) as started:
        yield started


@pytest.fixture(autouse=True)
def kit_on_path(kit, monkeypatch):
    """The installer finds the kit as an installed package puts it, beside the presenter on PATH."""
    monkeypatch.setenv("PATH", "%s:%s" % (kit.parent, os.environ["PATH"]))


def start_installer(desktop, presenter, apps, **variables):
    env = dict(desktop.env, PATH=os.environ["PATH"], PRESENTER=str(presenter), **variables)
    # /bin/sh, as integrators will run it: dash on Debian, not bash.
    return desktop.spawn(["/bin/sh", INSTALLER, *apps], log_name="installer", env=env)


def test_success_installs_starts_the_new_version_and_waits_for_the_presenter(desktop, presenter, apps, tmp_path):
    new, installed = apps
    session = tmp_path / "session"
    installer = start_installer(desktop, presenter, apps, SESSION_DIR=str(session))
    assert wait_exit(installer, STARTUP_TIMEOUT, what="the example installer") == 0

    assert marker_is_valid(session / "presenter-ready")
    assert marker_is_valid(session / "presenter-finished")
    assert json.loads((session / "app-ready.json").read_text()) == {"version": "1.3.0"}
    assert (installed / "VERSION").read_text() == "1.3.0"
    wait_for(lambda: (tmp_path / "started-1.3.0").exists(), STARTUP_TIMEOUT, what="the new version to start")
    assert not any(p.name.startswith("kestrova.AppDir.") for p in tmp_path.iterdir()), "no copy left behind"
    # A caller's session directory is the caller's: the installer leaves it, logs included.
    assert (session / "install.log").exists()


def test_a_session_directory_of_its_own_is_removed_after_success(desktop, presenter, apps, tmp_path):
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    installer = start_installer(desktop, presenter, apps, TMPDIR=str(scratch))
    # The presenter's session directory is made by the installer; wait for its window to be up.
    wait_for(lambda: any((d / "presenter-ready").exists() for d in scratch.iterdir()), STARTUP_TIMEOUT,
             what="presenter-ready")
    assert wait_exit(installer, STARTUP_TIMEOUT, what="the example installer") == 0
    assert list(scratch.iterdir()) == []


def test_failure_reports_the_message_and_keeps_the_window_until_cancelled(desktop, presenter, tmp_path):
    broken = make_app(tmp_path / "new", "1.3.0", with_app_run=False)
    installed = make_app(tmp_path / "kestrova.AppDir", "1.2.0")
    session = tmp_path / "session"
    installer = start_installer(desktop, presenter, (broken, installed), SESSION_DIR=str(session))

    wait_for(lambda: (session / "install-failed.json").exists(), STARTUP_TIMEOUT, what="install-failed.json")
    report = json.loads((session / "install-failed.json").read_text(encoding="utf-8"))
    assert report["message"].strip()
    assert (installed / "VERSION").read_text() == "1.2.0", "the old version is untouched"
    assert marker_is_valid(session / "presenter-ready")

    # The window stays for the user: neither the presenter nor the installer ends by itself.
    with pytest.raises(subprocess.TimeoutExpired):
        installer.wait(timeout=2)
    assert not (session / "presenter-finished").exists()

    write_atomically(session / "cancel", "")
    assert wait_exit(installer, STARTUP_TIMEOUT, what="the example installer after cancel") == 1
    assert not (session / "presenter-finished").exists()


def test_without_a_display_it_installs_at_once(presenter, apps, tmp_path):
    new, installed = apps
    session = tmp_path / "session"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(PRESENTER=str(presenter), SESSION_DIR=str(session))
    installer = subprocess.Popen(["/bin/sh", str(INSTALLER), str(new), str(installed)], env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
    try:
        # Well within READY_TIMEOUT's 30 s: the installer sees the presenter end and goes on.
        assert installer.wait(timeout=20) == 0, installer.stdout.read()
    finally:
        end_process_group(installer)
    assert (installed / "VERSION").read_text() == "1.3.0"
    assert (session / "app-ready.json").exists()
    assert not (session / "presenter-ready").exists()


def run_installer_without_desktop(apps, env, timeout):
    installer = subprocess.Popen(["/bin/sh", str(INSTALLER), *map(str, apps)], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        status = installer.wait(timeout=timeout)
        return status, installer.stdout.read().decode(errors="replace")
    finally:
        end_process_group(installer)


def test_a_display_that_never_answers_does_not_hold_the_installer(presenter, apps, tmp_path):
    new, installed = apps
    session = tmp_path / "session"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(PRESENTER=str(presenter), SESSION_DIR=str(session), XDG_RUNTIME_DIR=str(tmp_path))
    with SilentXDisplay() as silent:
        env["DISPLAY"] = silent.display
        # The presenter gives the display a few seconds, then ends as without one.
        status, output = run_installer_without_desktop(apps, env, timeout=25)
    assert status == 0, output
    assert (installed / "VERSION").read_text() == "1.3.0"
    assert not (session / "presenter-ready").exists()


def test_a_presenter_that_never_ends_is_cancelled_then_ended(apps, tmp_path):
    # A stand-in that ignores everything and would run for ten minutes.
    stuck = tmp_path / "stuck-presenter"
    stuck.write_text("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/stuck.pid\"\nexec sleep 600\n")
    stuck.chmod(0o755)
    session = tmp_path / "session"
    env = dict(os.environ, PRESENTER=str(stuck), SESSION_DIR=str(session), READY_TIMEOUT="1", EXIT_TIMEOUT="1")
    status, output = run_installer_without_desktop(apps, env, timeout=30)
    assert status == 0, output
    assert (session / "cancel").exists(), "the installer did not ask the presenter to end"
    assert not is_running(int((tmp_path / "stuck.pid").read_text())), "the stuck presenter still runs"
    assert "did not end" in output


def test_bad_usage_starts_nothing(tmp_path):
    run = subprocess.run(["/bin/sh", str(INSTALLER), "only-one"], capture_output=True, text=True, timeout=30,
                         cwd=tmp_path)
    assert run.returncode == 2
    assert run.stderr.startswith("usage: ")
    assert list(tmp_path.iterdir()) == []


def presenters_of(session):
    """The processes whose command line names the session directory as --session-dir."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                words = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")
            except OSError:
                continue
            if b"--session-dir" in words and str(session).encode() in words and is_running(int(entry)):
                found.append(int(entry))
    return found


# Each way the window can be out of reach: the installer finishes anyway, within its bounds
# (EXIT_TIMEOUT, then 5 s for cancel, 5 s for SIGTERM, 5 s for SIGKILL), and installs.
@pytest.mark.parametrize("presenter_state", ["stopped", "killed", "never started"])
def test_the_installer_always_finishes(desktop, presenter, apps, tmp_path, presenter_state):
    new, installed = apps
    session = tmp_path / "session"
    program = tmp_path / "no-such-presenter" if presenter_state == "never started" else presenter
    installer = start_installer(desktop, program, apps, SESSION_DIR=str(session), READY_TIMEOUT="5", EXIT_TIMEOUT="1")
    if presenter_state != "never started":
        wait_for(lambda: (session / "presenter-ready").exists(), STARTUP_TIMEOUT, what="presenter-ready")
        (window,) = presenters_of(session)
        # Stopped, the presenter acts on neither cancel nor SIGTERM until it is continued.
        os.kill(window, signal.SIGSTOP if presenter_state == "stopped" else signal.SIGKILL)
    assert wait_exit(installer, 60, what="the example installer with the presenter %s" % presenter_state) == 0
    assert (installed / "VERSION").read_text() == "1.3.0"
    wait_for(lambda: not presenters_of(session), STARTUP_TIMEOUT, what="the presenter to be gone")


def stand_in_presenter(tmp_path, then):
    """A presenter that records its command line, writes presenter-ready and then does `then`."""
    script = tmp_path / "stand-in-presenter"
    script.write_text('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n'
                      'while [ "$1" != --session-dir ]; do shift; done\n'
                      'date -u +%%Y-%%m-%%dT%%H:%%M:%%SZ | tr -d "\\n" > "$2/presenter-ready"\n%s\n'
                      % (tmp_path / "presenter-arguments", then))
    script.chmod(0o755)
    return script


def test_a_reopen_from_the_window_stops_the_update_before_the_old_version_is_replaced(apps, tmp_path):
    new, installed = apps
    session = tmp_path / "session"
    # The user pressed "重新打开 kestrova" in the long wait: the old version runs again.
    stand_in = stand_in_presenter(tmp_path, 'cp "$2/presenter-ready" "$2/presenter-reopened"')
    env = dict(os.environ, PRESENTER=str(stand_in), SESSION_DIR=str(session))
    status, output = run_installer_without_desktop(apps, env, timeout=30)
    assert status == 3, output
    assert "reopened" in output
    assert (installed / "VERSION").read_text() == "1.2.0", "the running version's files were replaced"
    assert not (session / "app-ready.json").exists()
    assert not (tmp_path / "started-1.3.0").exists()


def test_the_installer_names_itself_to_the_presenter(apps, tmp_path):
    session = tmp_path / "session"
    env = dict(os.environ, PRESENTER=str(stand_in_presenter(tmp_path, "")), SESSION_DIR=str(session))
    installer = subprocess.Popen(["/bin/sh", str(INSTALLER), *map(str, apps)], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        assert installer.wait(timeout=30) == 0
    finally:
        end_process_group(installer)
    words = (tmp_path / "presenter-arguments").read_text().splitlines()
    assert words[words.index("--installer-pid") + 1] == str(installer.pid)

"""A root installer and the desktop user's window: the example installer as root, the presenter and
the new version as `nobody` through runuser, on an X server that lets that user in (-ac)."""
import json
import os
import pwd
import subprocess

import pytest

from conftest import INSTALLER, build_package
from harness.desktop import Desktop
from harness.waiting import STARTUP_TIMEOUT, wait_for

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="a root installer needs root")
NOBODY = pwd.getpwnam("nobody")


class OpenDesktop(Desktop):
    """A desktop whose X server admits every local client, so a window of another user can show."""

    def _start_x_server(self):
        self._xvfb = self._start_x_server_process(
            ["Xvfb", "-ac", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"], "xvfb")


@pytest.fixture
def open_desktop(tmp_path):
    with OpenDesktop(tmp_path / "desktop", accessibility=False) as started:
        yield started


def run_as_root_for_nobody(open_desktop, presenter, kit, dpkg_root, shared, package, **variables):
    runtime = shared / "runtime-nobody"
    runtime.mkdir(mode=0o700)
    os.chown(runtime, NOBODY.pw_uid, NOBODY.pw_gid)
    scratch = shared / "tmp"
    scratch.mkdir()
    scratch.chmod(0o755)
    env = dict(open_desktop.env, PATH="%s:%s" % (kit.parent, os.environ["PATH"]), PRESENTER=str(presenter),
               KIT=str(kit), DESKTOP_USER="nobody", DESKTOP_RUNTIME_DIR=str(runtime), TMPDIR=str(scratch),
               **dpkg_root.env, **variables)
    installer = open_desktop.spawn(["/bin/sh", INSTALLER, package, dpkg_root.program], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return installer, scratch


def session_of(scratch):
    return wait_for(lambda: [p for p in scratch.iterdir() if p.name.startswith("kestrova-update.")],
                    STARTUP_TIMEOUT, what="the session directory")[0]


def test_the_window_and_the_new_version_run_as_the_desktop_user(open_desktop, presenter, kit, dpkg_root, shared):
    installer, scratch = run_as_root_for_nobody(open_desktop, presenter, kit, dpkg_root, shared,
                                                build_package(shared, "1.1", kit))
    session = session_of(scratch)
    # The session directory is the user's, private to the user and root; the installer makes it
    # and then hands it over, before the window starts.
    wait_for(lambda: (session / "presenter-ready").exists(), 90, what="presenter-ready")
    status = os.stat(session)
    assert (status.st_uid, status.st_mode & 0o777) == (NOBODY.pw_uid, 0o700)
    wait_for(lambda: (session / "presenter-finished").exists(), 90, what="presenter-finished")
    assert os.stat(session / "presenter-ready").st_uid == NOBODY.pw_uid, "the window runs as the desktop user"
    output = installer.communicate(timeout=90)[0].decode(errors="replace")
    assert installer.returncode == 0, output
    assert "Permission denied" not in output, output
    assert dpkg_root.installed_version() == "1.1"
    wait_for(lambda: dpkg_root.starts(), STARTUP_TIMEOUT, what="the new version to start")
    assert dpkg_root.starts() == ["1.1 %d %s" % (NOBODY.pw_uid, session)]
    assert not session.exists(), "the installer removes the session directory it made"


def test_a_failure_reported_by_root_is_read_by_the_window_of_the_desktop_user(
        open_desktop, presenter, kit, dpkg_root, shared):
    # The report is written 0644 whatever root's umask: a 0600 one showed the general text.
    broken = shared / "broken.deb"
    broken.write_bytes(b"!<arch>\nnot a package")
    installer, scratch = run_as_root_for_nobody(open_desktop, presenter, kit, dpkg_root, shared, broken,
                                                FAILURE_TIMEOUT="1")
    session = session_of(scratch)
    wait_for(lambda: (session / "install-failed.json").exists(), 90, what="install-failed.json")
    report = session / "install-failed.json"
    assert os.stat(report).st_mode & 0o777 == 0o644
    assert json.loads(report.read_text(encoding="utf-8"))["message"].startswith("dpkg")
    output = installer.communicate(timeout=90)[0].decode(errors="replace")
    assert installer.returncode == 1, output
    # The window of the other user found nothing it could not read or write.
    assert "KestrovaUpdatePresenter: cannot" not in output, output
    assert os.stat(session / "presenter-ready").st_uid == NOBODY.pw_uid

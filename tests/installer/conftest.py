"""Fixtures of the installer's suite: the programs of a build, real packages of a small
application, a private dpkg root to install them into, and a private desktop."""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from harness.build_programs import REPOSITORY, add_build_dir_option, built_program  # noqa: E402
from harness.desktop import Desktop  # noqa: E402

INSTALLER = REPOSITORY / "docs" / "examples" / "example-installer.sh"


def pytest_addoption(parser):
    add_build_dir_option(parser)


@pytest.fixture(scope="session")
def programs():
    """A folder every user may run programs from: a build under root's home (0700) is out of the
    desktop user's reach."""
    path = Path(tempfile.mkdtemp(prefix="kestrova-programs-"))
    path.chmod(0o755)
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture(scope="session")
def presenter(pytestconfig, programs):
    return Path(shutil.copy2(built_program(pytestconfig, "KestrovaUpdatePresenter"), programs))


@pytest.fixture(scope="session")
def kit(pytestconfig, programs):
    return Path(shutil.copy2(built_program(pytestconfig, "kestrova-update-session"), programs))


@pytest.fixture
def shared():
    """A folder every user may look into, for what a presenter of another user must reach."""
    path = Path(tempfile.mkdtemp(prefix="kestrova-installer-"))
    path.chmod(0o755)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def build_package(directory, version, kit, preinst=None, payload_bytes=0):
    """kestrova VERSION as a .deb: /usr/bin/kestrova records who started it, with which session
    directory, and reports itself ready through the kit as an updated application does."""
    tree = directory / ("kestrova-" + version)
    (tree / "DEBIAN").mkdir(parents=True)
    (tree / "DEBIAN" / "control").write_text(
        "Package: kestrova\nVersion: %s\nArchitecture: all\nMaintainer: kestrova developers "
        "<developers@kestrova.invalid>\nDescription: the application being updated\n" % version)
    if preinst:
        script = tree / "DEBIAN" / "preinst"
        script.write_text("#!/bin/sh\n" + preinst + "\n")
        script.chmod(0o755)
    program = tree / "usr" / "bin" / "kestrova"
    program.parent.mkdir(parents=True)
    program.write_text(
        '#!/bin/sh\necho "%s $(id -u) ${KESTROVA_UPDATE_SESSION_DIR:-}" >> "$(dirname "$0")/../../reports/started"\n'
        '[ -z "${KESTROVA_UPDATE_SESSION_DIR:-}" ] || exec "%s" app-ready --app-version %s\n' % (version, kit, version))
    program.chmod(0o755)
    if payload_bytes:
        (tree / "usr" / "share" / "kestrova").mkdir(parents=True)
        (tree / "usr" / "share" / "kestrova" / "data").write_bytes(os.urandom(payload_bytes))
    # dpkg-deb wants the modes a package holds, whatever the umask the tests run under.
    for folder, _, files in os.walk(tree):
        os.chmod(folder, 0o755)
        for name in files:
            path = os.path.join(folder, name)
            os.chmod(path, 0o755 if os.access(path, os.X_OK) else 0o644)
    package = directory / ("kestrova_%s_all.deb" % version)
    subprocess.run(["dpkg-deb", "-Znone", "--build", str(tree), str(package)], check=True, capture_output=True,
                   timeout=120)
    shutil.rmtree(tree)
    return package


class DpkgRoot:
    """A private root that dpkg installs into (DPKG_ROOT), with kestrova 1.0 installed."""

    def __init__(self, path, kit):
        self.path = path
        for folder in ("var/lib/dpkg/updates", "var/lib/dpkg/info", "var/lib/dpkg/triggers"):
            (path / folder).mkdir(parents=True)
        (path / "var/lib/dpkg/status").touch()
        # Reachable by the desktop user's programs: the new version, started as that user, reports here.
        path.chmod(0o755)
        (path / "reports").mkdir()
        (path / "reports").chmod(0o1777)
        self.env = {"DPKG_ROOT": str(path), "DPKG_FORCE": "not-root,script-chrootless"}
        subprocess.run(["dpkg", "-i", str(build_package(path.parent, "1.0", kit))], env=dict(os.environ, **self.env),
                       check=True, capture_output=True, timeout=120)
        self.program = path / "usr" / "bin" / "kestrova"

    def installed_version(self):
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kestrova"], env=dict(os.environ, **self.env),
                              capture_output=True, text=True, timeout=60).stdout

    def starts(self):
        started = self.path / "reports" / "started"
        return started.read_text().splitlines() if started.exists() else []


@pytest.fixture
def dpkg_root(shared, kit):
    return DpkgRoot(shared / "root", kit)


@pytest.fixture
def desktop(tmp_path):
    with Desktop(tmp_path / "desktop") as started:
        yield started


def installer_env(desktop_env, presenter, kit, dpkg_root, **variables):
    return dict(desktop_env, PATH="%s:%s" % (kit.parent, os.environ["PATH"]), PRESENTER=str(presenter),
                KIT=str(kit), **dpkg_root.env, **variables)

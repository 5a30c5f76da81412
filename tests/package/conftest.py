"""Fixtures of the package tests: the build to package, and the .deb made from it once per run."""
import subprocess
import sys
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness (private desktops, waiting, session
# files, screenshots, runs of the presenter).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from harness.build_programs import REPOSITORY, add_build_dir_option, build_dir as build_dir_of  # noqa: E402,F401


def pytest_addoption(parser):
    add_build_dir_option(parser)


@pytest.fixture(scope="session")
def build_dir(pytestconfig):
    path = build_dir_of(pytestconfig)
    if not (path / "CPackConfig.cmake").is_file() or not (path / "KestrovaUpdatePresenter").is_file():
        pytest.fail("no built default build at %s: cmake --preset default && cmake --build --preset default" % path,
                    pytrace=False)
    return path


@pytest.fixture(scope="session")
def deb(build_dir, tmp_path_factory):
    """The .deb that cpack makes from the build."""
    out = tmp_path_factory.mktemp("cpack")
    subprocess.run(["cpack", "-G", "DEB", "--config", str(build_dir / "CPackConfig.cmake"), "-B", str(out)],
                   check=True, capture_output=True, timeout=600)
    packages = sorted(out.glob("*.deb"))
    assert len(packages) == 1, "cpack made %s" % packages
    return packages[0]


@pytest.fixture(scope="session")
def unpacked(deb, tmp_path_factory):
    """The package's files under a root of their own, as dpkg would lay them out."""
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=60)
    return root

"""Fixtures of the desktop convention tests: the presenter of a build."""
import sys
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness (private desktops, waiting, session
# files, screenshots, runs of the presenter).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

REPOSITORY = Path(__file__).resolve().parents[2]


def pytest_addoption(parser):
    parser.addoption("--build-dir", default=str(REPOSITORY / "build"),
                     help="a built default build (default: build/ in the repository)")


@pytest.fixture(scope="session")
def presenter(pytestconfig):
    path = Path(pytestconfig.getoption("--build-dir")).resolve() / "KestrovaUpdatePresenter"
    if not path.is_file():
        pytest.fail("no presenter at %s: cmake --preset default && cmake --build --preset default" % path,
                    pytrace=False)
    return path

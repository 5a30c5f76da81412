"""Fixtures of the documentation tests: the repository's docs and the programs of a build."""
import sys
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness (private desktops, waiting, session
# files, screenshots, runs of the presenter).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

REPOSITORY = Path(__file__).resolve().parents[2]
DOCS = REPOSITORY / "docs"


def pytest_addoption(parser):
    parser.addoption("--build-dir", default=str(REPOSITORY / "build"),
                     help="a built default build (default: build/ in the repository)")


def built_program(pytestconfig, name):
    path = Path(pytestconfig.getoption("--build-dir")).resolve() / name
    if not path.is_file():
        pytest.fail("no %s at %s: cmake --preset default && cmake --build --preset default" % (name, path),
                    pytrace=False)
    return path


@pytest.fixture(scope="session")
def presenter(pytestconfig):
    return built_program(pytestconfig, "KestrovaUpdatePresenter")


@pytest.fixture(scope="session")
def replay(pytestconfig):
    return built_program(pytestconfig, "KestrovaPresenterReplay")

"""Fixtures of the documentation tests: the repository's docs and the programs of a build."""
import sys
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness (private desktops, waiting, session
# files, screenshots, runs of the presenter).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from harness.build_programs import REPOSITORY, add_build_dir_option, built_program  # noqa: E402

DOCS = REPOSITORY / "docs"


def pytest_addoption(parser):
    add_build_dir_option(parser)


@pytest.fixture(scope="session")
def presenter(pytestconfig):
    return built_program(pytestconfig, "KestrovaUpdatePresenter")


@pytest.fixture(scope="session")
def replay(pytestconfig):
    return built_program(pytestconfig, "KestrovaPresenterReplay")


@pytest.fixture(scope="session")
def kit(pytestconfig):
    return built_program(pytestconfig, "kestrova-update-session")

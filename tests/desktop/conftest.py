"""Fixtures of the desktop convention tests: the presenter of a build."""
import sys
from pathlib import Path

import pytest

# The helpers are those of the end-to-end tests: tests/e2e/harness (private desktops, waiting, session
# files, screenshots, runs of the presenter).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from harness.build_programs import add_build_dir_option, built_program  # noqa: E402


def pytest_addoption(parser):
    add_build_dir_option(parser)


@pytest.fixture(scope="session")
def presenter(pytestconfig):
    return built_program(pytestconfig, "KestrovaUpdatePresenter")

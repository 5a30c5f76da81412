"""The programs of a build, for the suites that run against one (package, docs, desktop)."""
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[3]


def add_build_dir_option(parser):
    parser.addoption("--build-dir", default=str(REPOSITORY / "build"),
                     help="a configured and built default build (default: build/ in the repository)")


def build_dir(pytestconfig):
    return Path(pytestconfig.getoption("--build-dir")).resolve()


def built_program(pytestconfig, name):
    """The program `name` of the build, or a failed test saying how to build it."""
    path = build_dir(pytestconfig) / name
    if not path.is_file():
        pytest.fail("no %s at %s: cmake --preset default && cmake --build --preset default" % (name, path),
                    pytrace=False)
    return path

"""Fixtures: a private desktop per test, the presenter binary, and launching it."""
import os

import pytest

from harness import processes
from harness.desktop import Desktop
from harness.file_manager import FakeFileManager
from harness.presenter import BINARY_VARIABLE, Presenter, arguments, presenter_binary


def pytest_addoption(parser):
    parser.addoption("--presenter", default=None,
                     help="the KestrovaUpdatePresenter binary (default: build/ in the repo; $%s overrides both)"
                     % BINARY_VARIABLE)


def pytest_report_header(config):
    return "presenter under test: %s" % presenter_binary(config.getoption("--presenter"))


def dist_given(config):
    """Whether the command line chose how pytest-xdist distributes the tests."""
    return any(arg in ("--dist", "-d", "--distload") or arg.startswith("--dist=")
               for arg in config.invocation_params.args)


def pytest_configure(config):
    processes.become_subreaper()
    # -n alone means pytest-xdist's "load", which hands each worker its first tests in chunks
    # of two or more: both long waits, sorted to the front, would run one after the other on one
    # worker. "loadgroup" without any xdist_group mark makes every test a unit of its own and
    # deals the first units one per worker, so each long wait starts at once on its own worker.
    if getattr(config.option, "dist", "no") == "load" and not dist_given(config):
        config.option.dist = "loadgroup"


def pytest_collection_modifyitems(config, items):
    # The long waits first: with several workers they then overlap the rest of the suite.
    items.sort(key=lambda item: item.get_closest_marker("long_wait") is None)


SANITIZER_OPTIONS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS")


@pytest.fixture(autouse=True)
def sanitizer_reports(tmp_path):
    """In a sanitizer build, each program the test starts writes its reports to a folder of the
    test's own; any report fails the test, also of a process that ended without a telling status."""
    if not os.environ.get("KESTROVA_SANITIZED"):
        yield
        return
    folder = tmp_path / "sanitizer-reports"
    folder.mkdir()
    saved = {name: os.environ.get(name) for name in SANITIZER_OPTIONS}
    for name, value in saved.items():
        os.environ[name] = ":".join(filter(None, [value, "log_path=%s" % (folder / "report")]))
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    reports = sorted(folder.iterdir())
    if reports:
        pytest.fail("sanitizer reports:\n" + "\n".join(path.read_text(errors="replace") for path in reports),
                    pytrace=False)


@pytest.fixture(scope="session")
def binary(pytestconfig):
    path = presenter_binary(pytestconfig.getoption("--presenter"))
    if not path.is_file():
        pytest.fail("no presenter binary at %s: build it (cmake --preset default && cmake --build --preset default) "
                    "or pass --presenter / set %s" % (path, BINARY_VARIABLE), pytrace=False)
    return path


@pytest.fixture
def desktop(tmp_path):
    desktop = Desktop(tmp_path / "desktop")
    try:
        yield desktop.start()
    finally:
        desktop.stop()
        processes.reap_orphans()


@pytest.fixture
def session_dir(tmp_path):
    path = tmp_path / "session"
    path.mkdir()
    return path


@pytest.fixture
def app_path(tmp_path):
    """An app path for tests that never reopen the app."""
    path = tmp_path / "kestrova.AppDir"
    path.mkdir()
    return path


@pytest.fixture
def launch(desktop, binary, session_dir, app_path):
    """Starts the presenter with the usual arguments, overridable by keyword; returns a Presenter."""
    def start(env=None, name="presenter", **overrides):
        options = {"session_dir": session_dir, "app_path": app_path,
                   "source_version": "1.2.0", "target_version": "1.3.0"}
        options.update(overrides)
        return Presenter(desktop, binary, arguments(**options), env=env, name=name)
    return start


@pytest.fixture
def shown(launch):
    """A presenter whose window is on screen, with the usual arguments."""
    presenter = launch()
    presenter.wait_for_window()
    return presenter


@pytest.fixture
def file_manager(desktop):
    return FakeFileManager(desktop)

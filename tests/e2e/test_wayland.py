"""The window natively on Wayland, under headless compositors with no X server, read through AT-SPI."""
import pytest

from harness import processes, session_files, x11
from harness.presenter import Presenter, arguments
from harness.wayland import COMPOSITORS, WaylandDesktop, compositor_available
from harness.waiting import STARTUP_TIMEOUT, wait_for

import steps
import texts

WIDTH, HEIGHT = 430, 260


def compositor_param(name):
    return pytest.param(name, id=name, marks=pytest.mark.skipif(not compositor_available(name),
                                                                 reason="%s is not installed" % name))


@pytest.fixture
def wayland(request, tmp_path):
    compositor, xwayland = (request.param, False) if isinstance(getattr(request, "param", None), str) else getattr(request, "param", ("weston", False))
    desktop = WaylandDesktop(tmp_path / "desktop", compositor=compositor, xwayland=xwayland)
    try:
        yield desktop.start()
    finally:
        desktop.stop()
        processes.reap_orphans()


def launch(desktop, binary, session_dir, app_path, env=None):
    return Presenter(desktop, binary, arguments(session_dir, app_path, source_version="1.2.0", target_version="1.3.0"),
                     env=env)


def wait_for_window(presenter):
    """The window's accessible frame once it shows with its whole tree."""
    def shown():
        if presenter.exited():
            raise AssertionError("presenter exited before showing a window; output:\n%s" % presenter.output_text())
        frame = presenter.frame(extents=True)
        return frame if frame is not None and frame.find_all("push button") else None
    return wait_for(shown, STARTUP_TIMEOUT, what="the presenter's window")


@pytest.mark.parametrize("wayland", [compositor_param(name).values[0] for name in COMPOSITORS], indirect=True)
def test_probe(wayland, binary, session_dir, app_path):
    presenter = launch(wayland, binary, session_dir, app_path)
    frame = wait_for_window(presenter)
    print(frame.dump(), frame.extents, [(n.role, n.extents) for n in frame.walk()][:4])
    if wayland.compositor == "sway":
        print(wayland.sway_window(presenter.pid))
    wayland.screenshot(wayland.root / "shot.png")
    assert False

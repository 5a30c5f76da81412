"""Under a compositing manager (xcompmgr) the window stays opaque and light, and still fades out and ends."""
import shutil
import subprocess

import pytest

from presenter_window import LIGHT, failure_display
from harness.desktop import Desktop
from harness.presenter import run_success_scenario
from harness.screenshots import capture_screen_area
from harness.waiting import STARTUP_TIMEOUT, wait_for

pytestmark = pytest.mark.skipif(shutil.which("xcompmgr") is None, reason="xcompmgr is not installed")


@pytest.fixture
def composited(tmp_path):
    # A black root: a window that let the desktop show through would turn dark on it.
    with Desktop(tmp_path / "desktop", black_root=True, accessibility=False) as desktop:
        compositor = desktop.spawn(["xcompmgr"], log_name="xcompmgr")
        wait_for(lambda: screen_is_composited(desktop) or compositor.poll() is not None, STARTUP_TIMEOUT,
                 what="the compositor")
        assert compositor.poll() is None, "xcompmgr ended"
        yield desktop


def screen_is_composited(desktop):
    """What GTK itself sees: whether a compositing manager owns the screen's selection."""
    # Gdk named as well: where GTK 4's introspection data is installed too, it would load Gdk 4.
    probe = ("import gi; gi.require_version('Gdk', '3.0'); gi.require_version('Gtk', '3.0'); "
             "from gi.repository import Gdk, Gtk; print(Gdk.Screen.get_default().is_composited())")
    answer = subprocess.run(["/usr/bin/python3", "-c", probe], env=desktop.env, capture_output=True, text=True,
                            timeout=30)
    return answer.stdout.strip() == "True"


def test_the_window_stays_light_on_a_black_screen(composited, presenter, tmp_path):
    plain_work = tmp_path / "plain"
    plain_work.mkdir()
    with Desktop(plain_work / "desktop", black_root=True, accessibility=False) as plain:
        uncomposited = failure_display(plain, presenter, plain_work)

    display = failure_display(composited, presenter, tmp_path)
    depth = composited.run(["xwininfo", "-id", display.window]).stdout.decode()
    assert "Depth: 32" in depth, "the window is not composited with an alpha channel"
    on_screen = capture_screen_area(composited, display.geometry, tmp_path / "screen.png")
    assert on_screen.background() >= LIGHT
    # Rounded corners may let the black show through; the body must look as without a compositor.
    x, y, width, height = 16, 16, display.geometry[2] - 32, display.geometry[3] - 32
    assert on_screen.crop(x, y, width, height).differing_fraction(uncomposited.pixels.crop(x, y, width, height)) < 0.01


def test_success_fades_out_and_ends(composited, presenter, tmp_path):
    run_success_scenario(composited, presenter, tmp_path)

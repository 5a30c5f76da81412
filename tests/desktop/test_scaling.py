"""GDK_SCALE=2: the same layout at twice the device pixels."""
import pytest

from presenter_window import LIGHT, failure_display
from harness.desktop import Desktop
from harness.screenshots import scaled


@pytest.fixture(scope="module")
def at_scale_one(presenter, tmp_path_factory):
    work = tmp_path_factory.mktemp("scale-1")
    with Desktop(work / "desktop", accessibility=False) as desktop:
        return failure_display(desktop, presenter, work)


def test_the_window_has_twice_the_device_pixels_and_the_same_layout(presenter, at_scale_one, tmp_path):
    assert at_scale_one.geometry[2:] == (430, 260)
    with Desktop(tmp_path / "desktop", width=1920, height=1200, accessibility=False) as desktop:
        doubled = failure_display(desktop, presenter, tmp_path, dict(desktop.env, GDK_SCALE="2"))
    assert doubled.geometry[2:] == (860, 520)

    halved = scaled(doubled.png, 430, 260)
    assert halved.background() >= LIGHT
    # Text is hinted differently at twice the size, so the two are close, not equal. A layout moved
    # by a few pixels differs by about 0.09 on this measure, one in the same place by about 0.01.
    assert halved.rms_difference(at_scale_one.pixels) < 0.04

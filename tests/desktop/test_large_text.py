"""Large text: the desktop's font resolution enlarges the whole window in proportion, as GDK_SCALE
does, and 96 dpi draws it exactly as without any setting."""
import subprocess

import pytest

from presenter_window import failure_display, laid_out, still_capture
from text_settings import XSettings, set_x_resources
from harness.desktop import Desktop
from harness.build_programs import REPOSITORY
from harness.screenshots import grey
from harness.waiting import STARTUP_TIMEOUT, wait_for
from harness.x11 import geometry

STANDARD_SIZE = (430, 260)
ICON_SVG = REPOSITORY / "resources" / "kestrova-icon.svg"


@pytest.fixture(scope="module")
def standard(presenter, tmp_path_factory):
    work = tmp_path_factory.mktemp("standard")
    with Desktop(work / "desktop") as desktop:
        display = failure_display(desktop, presenter, work)
        return display, laid_out(desktop, display)


def assert_enlarged(display, views, standard, factor):
    standard_display, standard_views = standard
    width, height = display.geometry[2:]
    assert (width, height) == tuple(round(side * factor) for side in STANDARD_SIZE)
    assert views.keys() == standard_views.keys()
    for view, (x, y, w, h) in views.items():
        # Nothing reaches past the window's edges or is cut to nothing.
        assert w > 0 and h > 0 and x >= 0 and y >= 0 and x + w <= width and y + h <= height, (view, views[view])
        sx, sy, sw, sh = standard_views[view]
        # Every place and size is the standard one times the factor, give or take the rounding of
        # spacings to whole pixels. Hinting rounds glyph advances to whole pixels, so a text's
        # width may differ by some percent more (the 11.5-point footer's glyphs take 12 pixels,
        # at 1.5 times 17): centred views are compared by their centres.
        for what, value, expected, tolerance in (("centre", x + w / 2, (sx + sw / 2) * factor, 0.04),
                                                  ("top", y, sy * factor, 0.04), ("height", h, sh * factor, 0.04),
                                                  ("width", w, sw * factor, 0.07)):
            assert abs(value - expected) <= max(3, tolerance * expected), \
                "%s of %s: %s at %s, %s at the standard size" % (what, view, views[view], factor, standard_views[view])
    # The icon is drawn from a bitmap of its own size, not a smaller one blown up (which differs
    # by about 0.03 here): inside its rounded corners it is the icon's image at that size.
    x, y, w, h = views[("icon", "kestrova")]
    side = round(64 * factor)
    reference = icon_bitmap(side, display.png.parent)
    inner = side // 6
    drawn = display.pixels.crop(x + (w - side) // 2 + inner, y + (h - side) // 2 + inner, side - 2 * inner, side - 2 * inner)
    assert drawn.rms_difference(reference.crop(inner, inner, side - 2 * inner, side - 2 * inner)) < 0.01, display.png


def icon_bitmap(side, folder):
    png = folder / ("icon-%d.png" % side)
    subprocess.run(["rsvg-convert", "--width", str(side), "--height", str(side), "--output", str(png), str(ICON_SVG)],
                   check=True, timeout=60)
    return grey(png, "-background", "white", "-flatten")


@pytest.mark.parametrize("setting", ["X resource Xft.dpi", "XSETTINGS Xft/DPI", "GDK_DPI_SCALE"])
def test_144_dpi_draws_the_standard_layout_at_one_and_a_half_times(presenter, standard, tmp_path, setting):
    with Desktop(tmp_path / "desktop") as desktop:
        env = None
        if setting == "X resource Xft.dpi":
            set_x_resources(desktop, ["Xft.dpi: 144"])
        elif setting == "XSETTINGS Xft/DPI":
            XSettings(desktop, tmp_path, {"Xft/DPI": 144 * 1024})
        else:
            env = dict(desktop.env, GDK_DPI_SCALE="1.5")
        display = failure_display(desktop, presenter, tmp_path, env)
        assert_enlarged(display, laid_out(desktop, display), standard, 1.5)


def test_96_dpi_draws_the_window_as_without_a_setting(presenter, standard, tmp_path):
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        set_x_resources(desktop, ["Xft.dpi: 96"])
        display = failure_display(desktop, presenter, tmp_path)
    assert display.geometry[2:] == STANDARD_SIZE
    assert display.pixels.pixels == standard[0].pixels.pixels, "see %s and %s" % (display.png, standard[0].png)


def test_a_new_resolution_while_shown_enlarges_the_window_about_its_centre(presenter, standard, tmp_path):
    with Desktop(tmp_path / "desktop") as desktop:
        settings = XSettings(desktop, tmp_path, {"Xft/DPI": 96 * 1024})
        before = failure_display(desktop, presenter, tmp_path)
        assert before.geometry[2:] == STANDARD_SIZE
        settings.change({"Xft/DPI": 144 * 1024})
        after = wait_for(lambda: (lambda box: box if box[2:] == (645, 390) else None)(geometry(desktop, before.window)),
                         STARTUP_TIMEOUT, what="the window at 645x390")
        for axis in (0, 1):
            assert abs((after[axis] + after[axis + 2] / 2) - (before.geometry[axis] + before.geometry[axis + 2] / 2)) <= 1
        views = laid_out(desktop, before)
        pixels, png = still_capture(desktop, before.window, tmp_path, "relaid")
        assert_enlarged(before._replace(geometry=after, pixels=pixels, png=png), views, standard, 1.5)

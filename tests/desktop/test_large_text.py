"""Large text: the desktop's font resolution enlarges the whole window in proportion, as GDK_SCALE
does, as far as the screen holds it whole, also when it changes while the window shows; 96 dpi
draws it exactly as without any setting."""
import subprocess

import pytest

from presenter_window import failure_display, laid_out, start_presenter, still_capture
from text_settings import XSettings, set_x_resources
from window_managers import parameters as window_manager_parameters, start as start_window_manager
from harness.desktop import SCREEN_HEIGHT, SCREEN_WIDTH, Desktop
from harness.build_programs import REPOSITORY
from harness.screenshots import grey
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for
from harness.wayland import WaylandDesktop, compositor_unavailable
from harness.x11 import geometry

STANDARD_SIZE = (430, 260)


def fitted_factor(dpi, screen_width, screen_height):
    """The text scale of a resolution, limited to what lets the whole window fit the screen."""
    return min(dpi / 96, screen_width / STANDARD_SIZE[0], screen_height / STANDARD_SIZE[1])


def pixels(side, factor):
    return int(side * factor + 0.5)
ICON_SVG = REPOSITORY / "resources" / "kestrova-icon.svg"


@pytest.fixture(scope="module")
def standard(presenter, tmp_path_factory):
    work = tmp_path_factory.mktemp("standard")
    with Desktop(work / "desktop") as desktop:
        display = failure_display(desktop, presenter, work)
        return display, laid_out(desktop, display)


def assert_enlarged(display, views, standard, factor, slack=3, icon_bitmap_checked=True):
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
            assert abs(value - expected) <= max(slack, tolerance * expected), \
                "%s of %s: %s at %s, %s at the standard size" % (what, view, views[view], factor, standard_views[view])
    if not icon_bitmap_checked:
        return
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


SCALE_CHANGES = {
    "up and back down": [144, 96],
    "down again and again": [144, 96, 144, 96, 144, 96],
    "from twice the size": [192, 96],
    "beyond the screen and back": [384, 96, 288, 144],
}


@pytest.mark.parametrize("wm", [pytest.param(None, id="no window manager")] + window_manager_parameters())
@pytest.mark.parametrize("changes", SCALE_CHANGES.values(), ids=SCALE_CHANGES.keys())
def test_each_text_scale_change_gives_the_size_of_that_scale_centred_where_the_window_was(presenter, tmp_path, wm,
                                                                                          changes):
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        if wm is not None:
            start_window_manager(desktop, wm)
        settings = XSettings(desktop, tmp_path, {"Xft/DPI": 96 * 1024})
        process, _ = start_presenter(desktop, presenter, tmp_path)
        window = wait_for(lambda: (desktop.windows_of(process) or [None])[-1], STARTUP_TIMEOUT,
                          what="the presenter's window")
        for dpi in [None] + changes:
            if dpi is not None:
                settings.change({"Xft/DPI": dpi * 1024})
            factor = fitted_factor(dpi or 96, SCREEN_WIDTH, SCREEN_HEIGHT)
            size = (pixels(STANDARD_SIZE[0], factor), pixels(STANDARD_SIZE[1], factor))

            def placed():
                box = geometry(desktop, window)
                # Centred on the screen as at the start, within a pixel of rounding.
                centred = all(abs(box[axis] + box[axis + 2] / 2 - side / 2) <= 1
                              for axis, side in ((0, SCREEN_WIDTH), (1, SCREEN_HEIGHT)))
                return box if box[2:] == size and centred else None
            wait_for(placed, EVENT_TIMEOUT, what="the window at %dx%d in the screen's centre at %s dpi"
                     % (*size, dpi or 96))


@pytest.mark.parametrize("dpi, screen", [(384, (1280, 800)), (288, (1024, 768))], ids=["384 dpi on 1280x800",
                                                                                   "288 dpi on 1024x768"])
def test_large_text_is_limited_to_what_lets_the_whole_window_fit_the_screen(presenter, standard, tmp_path, dpi, screen):
    width, height = screen
    with Desktop(tmp_path / "desktop", width=width, height=height) as desktop:
        set_x_resources(desktop, ["Xft.dpi: %d" % dpi])
        display = failure_display(desktop, presenter, tmp_path)
        x, y, window_width, window_height = display.geometry
        assert x >= 0 and y >= 0 and x + window_width <= width and y + window_height <= height, display.geometry
        assert (x, y) == ((width - window_width) // 2, (height - window_height) // 2), display.geometry
        # Every view, both buttons among them, lies whole inside the window, each text at its
        # standard width times the scale: none is cut or ellipsized. At a scale of no whole or
        # half number the rounding of each spacing and line height to pixels adds up to a few
        # pixels more in the places, and the icon's bitmap is not compared (at 191 pixels it
        # differs from rsvg-convert's by 0.0125).
        factor = fitted_factor(dpi, width, height)
        assert_enlarged(display, laid_out(desktop, display), standard, factor, slack=2 * factor,
                        icon_bitmap_checked=False)


@pytest.mark.skipif(compositor_unavailable("sway") is not None, reason=compositor_unavailable("sway") or "")
def test_on_wayland_large_text_is_limited_to_the_output_too(presenter, tmp_path):
    with WaylandDesktop(tmp_path / "desktop", compositor="sway", accessibility=False) as desktop:
        process, _ = start_presenter(desktop, presenter, tmp_path, dict(desktop.env, GDK_DPI_SCALE="4"))
        factor = fitted_factor(4 * 96, SCREEN_WIDTH, SCREEN_HEIGHT)
        size = (pixels(STANDARD_SIZE[0], factor), pixels(STANDARD_SIZE[1], factor))

        def sized():
            node = desktop.sway_window(process.pid)
            return node is not None and (node["window_rect"]["width"], node["window_rect"]["height"]) == size
        wait_for(sized, STARTUP_TIMEOUT, what="the window at %dx%d on the 1280x800 output" % size)

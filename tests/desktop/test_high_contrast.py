"""High contrast: when the desktop asks for it, every label's colour stands at least 7:1 against
the window's background, measured on the drawn window; without it the window keeps its look."""
import pytest

from presenter_window import failure_display, laid_out
from text_settings import XSettings, gsettings_keyfile_env, gtk_settings_ini
from harness.desktop import Desktop
from harness.screenshots import capture
from harness.waiting import STARTUP_TIMEOUT, wait_for

TITLE, DETAIL, FOOTER = "更新未能完成", "磁盘空间不足", "你可以重新打开应用，已下载的更新不会影响现有数据"


def luminance(level):
    channel = level / 255
    return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4


def contrast(first, second):
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def label_contrasts(pixels, views):
    """{text: contrast of its darkest pixel (a pixel the glyphs cover whole) on its background}."""
    ratios = {}
    for text in (TITLE, DETAIL, FOOTER):
        area = pixels.crop(*views[("label", text)])
        ratios[text] = contrast(min(area.pixels), area.background())
    return ratios


def measured(presenter, work, prepare=lambda desktop: None):
    with Desktop(work / "desktop") as desktop:
        env = prepare(desktop)
        display = failure_display(desktop, presenter, work, env)
        return label_contrasts(display.pixels, laid_out(desktop, display)), display.png


@pytest.fixture(scope="module")
def default_look(presenter, tmp_path_factory):
    return measured(presenter, tmp_path_factory.mktemp("default"))


def test_without_a_request_the_labels_keep_their_colours(default_look):
    ratios, png = default_look
    # The palette's title 13.2-14.2:1, detail 3.8-3.9:1 and footer 1.9:1 (from the lower to the
    # upper end of the background's gradient), measured on 8-bit pixels.
    assert 12.5 <= ratios[TITLE] <= 14.5 and 3.6 <= ratios[DETAIL] <= 4.1 and 1.8 <= ratios[FOOTER] <= 2.0, \
        (ratios, png)


def theme_served_by_xsettings(desktop):
    # What a settings daemon serves when the user picks the high-contrast theme.
    XSettings(desktop, desktop.root, {"Net/ThemeName": '"HighContrastInverse"'})


# Each way a desktop asks, as a change to the desktop before the presenter starts; a way that
# needs the presenter's environment changed returns that environment.
REQUESTS = {
    "GTK_THEME": lambda desktop: dict(desktop.env, GTK_THEME="HighContrast"),
    "settings.ini": lambda desktop: gtk_settings_ini(desktop, ["gtk-theme-name=HighContrast"]),
    "XSETTINGS theme": theme_served_by_xsettings,
    "GNOME setting": lambda desktop: gsettings_keyfile_env(desktop, "org/gnome/desktop/a11y/interface",
                                                           "high-contrast", "true"),
}


@pytest.mark.parametrize("request_by", REQUESTS)
def test_a_high_contrast_request_makes_every_label_at_least_seven_to_one(presenter, tmp_path, request_by):
    ratios, png = measured(presenter, tmp_path, REQUESTS[request_by])
    assert min(ratios.values()) >= 7, (ratios, png)
    assert ratios[TITLE] > ratios[DETAIL] > ratios[FOOTER], "the labels keep their order of emphasis"


def test_a_theme_changed_to_high_contrast_while_shown_restyles_the_labels(presenter, tmp_path, default_look):
    with Desktop(tmp_path / "desktop") as desktop:
        settings = XSettings(desktop, tmp_path, {"Net/ThemeName": '"Adwaita"'})
        display = failure_display(desktop, presenter, tmp_path)
        views = laid_out(desktop, display)
        assert label_contrasts(display.pixels, views)[FOOTER] < 2.5
        settings.change({"Net/ThemeName": '"HighContrast"'})
        shot = tmp_path / "restyled.png"

        def restyled():
            ratios = label_contrasts(capture(desktop, display.window, shot), views)
            return ratios if min(ratios.values()) >= 7 else None
        wait_for(restyled, STARTUP_TIMEOUT, interval=0.2, what="labels at 7:1 after the theme change")

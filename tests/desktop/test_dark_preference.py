"""The window keeps its light appearance when the desktop prefers dark.

Each preference is checked twice: a stock GTK 3 dialog under it must turn dark, so the preference
is known to be in force, and the presenter's window must look exactly as without it.
GTK 3 itself does not read GSettings' color-scheme; that case guards against the window reading it.
"""
from pathlib import Path

import pytest

from presenter_window import LIGHT, failure_display
from harness.desktop import SYSTEM_PYTHON, Desktop
from harness.screenshots import capture as capture_window
from harness.waiting import STARTUP_TIMEOUT, wait_for


def gtk_theme(desktop):
    return {"GTK_THEME": "Adwaita:dark"}


def settings_ini(desktop):
    settings = Path(desktop.env["XDG_CONFIG_HOME"]) / "gtk-3.0"
    settings.mkdir(parents=True, exist_ok=True)
    (settings / "settings.ini").write_text("[Settings]\ngtk-application-prefer-dark-theme=1\n")
    return {}


def color_scheme(desktop):
    # GSettings' keyfile backend, in the test's own config home, as `gsettings set` would leave it.
    store = Path(desktop.env["XDG_CONFIG_HOME"]) / "glib-2.0" / "settings"
    store.mkdir(parents=True, exist_ok=True)
    (store / "keyfile").write_text("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n")
    return {"GSETTINGS_BACKEND": "keyfile"}


def all_of_them(desktop):
    variables = {}
    for preference in (gtk_theme, settings_ini, color_scheme):
        variables.update(preference(desktop))
    return variables


PREFERENCES = {"GTK_THEME": gtk_theme, "settings.ini": settings_ini, "color-scheme": color_scheme,
               "all": all_of_them}
# The preferences GTK 3 follows by itself, which a stock dialog shows.
SEEN_BY_GTK = {"GTK_THEME", "settings.ini", "all"}


# A stock GTK 3 message dialog: the toolkit the presenter is built with. (Debian 13's zenity is
# built on GTK 4 and libadwaita, which follow these preferences in their own way.)
STOCK_DIALOG = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
                "dialog = Gtk.MessageDialog(message_type=Gtk.MessageType.INFO, buttons=Gtk.ButtonsType.OK, "
                "text='kestrova'); dialog.run()")


def stock_dialog_background(desktop, env, work_dir):
    dialog = desktop.spawn([SYSTEM_PYTHON, "-c", STOCK_DIALOG], log_name="stock-dialog", env=env)
    window = wait_for(lambda: (desktop.windows_of(dialog) or [None])[-1], STARTUP_TIMEOUT,
                      what="the stock dialog's window")
    # A dialog's first frames may still be unstyled: take its background once it stands still.
    shots = []

    def settled():
        shots.append(capture_window(desktop, window, work_dir / "dialog.png").background())
        return len(shots) >= 3 and shots[-1] == shots[-2] == shots[-3]

    wait_for(settled, STARTUP_TIMEOUT, interval=0.1, what="the stock dialog to be drawn")
    return shots[-1]


@pytest.fixture(scope="module")
def light_window(presenter, tmp_path_factory):
    """The failure display on a desktop with no preference at all."""
    work = tmp_path_factory.mktemp("light")
    with Desktop(work / "desktop", accessibility=False) as desktop:
        pixels = failure_display(desktop, presenter, work).pixels
    assert pixels.background() >= LIGHT
    return pixels


@pytest.mark.parametrize("preference", sorted(PREFERENCES))
def test_the_window_stays_light_when_the_desktop_prefers_dark(preference, presenter, light_window, tmp_path):
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        env = dict(desktop.env, **PREFERENCES[preference](desktop))
        if preference in SEEN_BY_GTK:
            assert stock_dialog_background(desktop, env, tmp_path) < 128, "the dark preference is not in force"
        pixels = failure_display(desktop, presenter, tmp_path, env).pixels
    assert pixels.background() >= LIGHT
    assert pixels.differing_fraction(light_window) < 0.001, "the window changed with the preference"

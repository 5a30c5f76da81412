"""The window names itself as the installed desktop entry does, whatever name the program was
started by, and carries the kestrova icon, so desktops that match windows to entries show it right."""
import shutil
import subprocess

import gi
import pytest

from gi.repository import GLib  # noqa: E402

from harness import x11  # noqa: E402
from harness.build_programs import REPOSITORY  # noqa: E402
from harness.desktop import Desktop  # noqa: E402
from harness.waiting import STARTUP_TIMEOUT, wait_for  # noqa: E402
from presenter_window import start_presenter  # noqa: E402

ENTRY = REPOSITORY / "resources" / "KestrovaUpdatePresenter.desktop"
ICON = REPOSITORY / "resources" / "kestrova-icon.svg"
GROUP = "Desktop Entry"


def read_entry():
    # GLib's own parser; GIO's application info would also want the program on PATH.
    entry = GLib.KeyFile()
    entry.load_from_file(str(ENTRY), GLib.KeyFileFlags.NONE)
    return entry


def test_the_entry_is_valid_hidden_and_names_the_shipped_icon():
    if shutil.which("desktop-file-validate") is not None:
        checked = subprocess.run(["desktop-file-validate", str(ENTRY)], capture_output=True, text=True)
        assert checked.returncode == 0 and checked.stdout == "", checked.stdout
    entry = read_entry()
    assert entry.get_string(GROUP, "Type") == "Application"
    assert entry.get_boolean(GROUP, "NoDisplay")
    assert entry.get_string(GROUP, "Icon") == ICON.stem
    assert entry.get_string(GROUP, "Name") == "kestrova 更新"  # the window's title
    assert entry.get_string(GROUP, "Exec") == "KestrovaUpdatePresenter"


def test_the_window_class_and_icon_match_the_entry_when_started_by_another_name(presenter, tmp_path):
    # An installer may start the program through a link or a copy of another name.
    renamed = tmp_path / "AppRun"
    renamed.symlink_to(presenter)
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        process, _ = start_presenter(desktop, renamed, tmp_path)
        window = wait_for(lambda: (desktop.windows_of(process) or [None])[0], STARTUP_TIMEOUT,
                          what="the presenter's window")
        wm_class = desktop.run(["xprop", "-id", str(window), "-notype", "WM_CLASS"]).stdout.decode()
        icons = x11.cardinals(desktop, window, "_NET_WM_ICON")
    # Instance and class: the entry's file name and its StartupWMClass.
    assert wm_class.split("=", 1)[1].strip() == '"%s", "%s"' % (ENTRY.stem, read_entry().get_string(GROUP, "StartupWMClass"))
    assert icons is not None and icons[:2] == [64, 64], "no 64×64 window icon"
    pixels = icons[2:2 + 64 * 64]
    opaque = [argb for argb in pixels if argb >> 24 == 0xFF]
    assert len(opaque) > len(pixels) // 2 and len(set(opaque)) > 16, "the icon is blank"

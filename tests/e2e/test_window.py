"""The window as the desktop and assistive technologies see it before anything happens."""
import time
from collections import Counter

import pytest

from harness import roles, x11
from harness.desktop import SCREEN_HEIGHT, SCREEN_WIDTH

import texts

pytestmark = pytest.mark.sanitized

WIDTH, HEIGHT = 430, 260


def test_window_is_a_fixed_undecorated_centred_panel(shown, desktop):
    window = shown.window
    assert x11.geometry(desktop, window) == ((SCREEN_WIDTH - WIDTH) // 2, (SCREEN_HEIGHT - HEIGHT) // 2, WIDTH, HEIGHT)

    hints = x11.size_hints(desktop, window)
    assert hints.get("minimum") == hints.get("maximum") == (WIDTH, HEIGHT), "resizable: %r" % hints

    motif = x11.cardinals(desktop, window, "_MOTIF_WM_HINTS")
    assert motif is not None and motif[0] & x11.MOTIF_DECORATIONS_FLAG and motif[2] == 0, "decorated: %r" % motif

    assert "_NET_WM_STATE_SKIP_TASKBAR" in x11.atoms(desktop, window, "_NET_WM_STATE")
    assert x11.visible_windows(desktop, shown.pid) == [window], "more than one window"


def test_accessible_tree_names_every_part(shown):
    frame = shown.frame()
    assert frame.name == texts.WINDOW_TITLE
    assert frame.find("icon").name == texts.ICON_NAME
    assert frame.find("progress bar").name == texts.PROGRESS_NAME

    labels = Counter(frame.label_texts())
    # The detail may already have moved on if this machine is slow.
    detail = texts.DETAIL_PREPARING if texts.DETAIL_PREPARING in labels else texts.DETAIL_INSTALLING
    assert labels == Counter([texts.TITLE_UPDATING, detail, texts.footer_with_versions("1.2.0", "1.3.0")])

    for name in (texts.REOPEN_BUTTON, texts.SHOW_LOG_BUTTON):
        button = frame.find(roles.PUSH_BUTTON, name)
        assert "click" in button.actions
        assert not button.showing, "%s is on screen before anything went wrong" % name


def test_detail_moves_from_preparing_to_installing(launch):
    launched = time.monotonic()
    presenter = launch()
    presenter.wait_for_window()
    first_seen = presenter.frame().label_texts()
    assert texts.DETAIL_PREPARING in first_seen, "first detail seen: %r" % first_seen
    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    assert time.monotonic() - launched >= 1.2
    assert texts.DETAIL_PREPARING not in presenter.frame().label_texts()


@pytest.mark.parametrize("source, target, footer", [
    ("1.2.0", "1.3.0", texts.footer_with_versions("1.2.0", "1.3.0")),
    ("1.3.0", "1.3.0", texts.FOOTER_REOPENS),
    (None, "1.3.0", texts.FOOTER_REOPENS),
    ("1.2.0", None, texts.FOOTER_REOPENS),
    (None, None, texts.FOOTER_REOPENS),
], ids=["versions-differ", "same-version", "no-source", "no-target", "no-versions"])
def test_footer_names_versions_only_when_they_differ(launch, source, target, footer):
    presenter = launch(source_version=source, target_version=target)
    presenter.wait_for_window()
    labels = presenter.frame().label_texts()
    assert footer in labels
    assert len([text for text in labels if text.startswith(texts.FOOTER_REOPENS)]) == 1, labels

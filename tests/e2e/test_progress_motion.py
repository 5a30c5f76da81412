"""The bar as people see it: it moves while the installation runs, and stands still once the
outcome is shown, with the outcome's picture (no frame of the sweep drawn after it)."""
import pytest

from harness import screenshots
from harness.waiting import wait_for

import steps
import texts

pytestmark = pytest.mark.sanitized


def bar_area(presenter):
    frame = presenter.wait_for_frame(
        lambda f: f.find("progress bar", texts.PROGRESS_NAME).extents[2] > 0, "the bar's position", extents=True)
    return frame.find("progress bar", texts.PROGRESS_NAME).extents


def shoot(presenter, area, png_path):
    return screenshots.capture(presenter.desktop, presenter.window, png_path).crop(*area)


def fill_fraction(bar):
    """The share of the bar's pixels far from its most common grey level (the track)."""
    return bar.ink(contrast=32) / len(bar.pixels)


def test_the_bar_moves_while_it_sweeps_and_stands_empty_after_a_failure(shown, session_dir, tmp_path):
    area = bar_area(shown)
    first = shoot(shown, area, tmp_path / "sweep-0.png")
    shots = [first]

    def moved():
        shots.append(shoot(shown, area, tmp_path / ("sweep-%d.png" % len(shots))))
        return screenshots.differing_pixels(first, shots[-1], contrast=32) > 0

    wait_for(moved, what="the sweep to move the bar's pixels")
    assert max(fill_fraction(shot) for shot in shots) > 0.05, "no segment seen on the track; see %s" % tmp_path

    steps.fail_installation(shown, session_dir)
    shown.wait_for_labels(texts.TITLE_FAILED)
    # The failure's texts and buttons move the bar up.
    area = bar_area(shown)
    after = [shoot(shown, area, tmp_path / ("failed-%d.png" % index)) for index in range(5)]
    for index, shot in enumerate(after):
        assert screenshots.differing_pixels(after[0], shot, contrast=8) == 0, \
            "the bar still changes after the failure (picture %d); see %s" % (index, tmp_path)
    # Only the track is left, with its rounded ends against the window.
    assert fill_fraction(after[-1]) < 0.03, "the bar is not empty after the failure; see %s" % tmp_path

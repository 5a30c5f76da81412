"""The Chinese texts are drawn with real glyphs, not with missing-glyph boxes."""
from harness import fonts, processes, screenshots

import texts


def shoot_title(presenter, png_path):
    """The window's grey levels and the title label's (x, y, width, height) in it."""
    presenter.wait_for_window()
    frame = presenter.wait_for_frame(
        lambda f: any(n.text == texts.TITLE_UPDATING and n.extents[2] > 0 for n in f.find_all("label")),
        "the title's position", extents=True)
    title = [node for node in frame.find_all("label") if node.text == texts.TITLE_UPDATING]
    assert len(title) == 1, frame.dump()
    return screenshots.capture(presenter.desktop, presenter.window, png_path), title[0].extents


def test_title_shows_chinese_glyphs_unlike_a_rendering_without_chinese_fonts(launch, desktop, tmp_path):
    chinese = ":charset=%s" % fonts.CHINESE_PROBE
    assert fonts.font_files(chinese, env=desktop.env), "no Chinese font installed (scripts/setup.sh installs one)"
    boxes_env = dict(desktop.env, FONTCONFIG_FILE=str(fonts.config_without_chinese(tmp_path / "no-chinese")))
    assert not fonts.font_files(chinese, env=boxes_env), "the comparison setup still has a Chinese font"

    real = launch(name="real-fonts")
    real_image, real_title = shoot_title(real, tmp_path / "real-fonts.png")
    # One window at a time: a screenshot of a covered window would show the window on top.
    processes.stop(real.process)
    boxed = launch(env=boxes_env, name="no-chinese-fonts")
    boxed_image, boxed_title = shoot_title(boxed, tmp_path / "no-chinese-fonts.png")

    where = "see %s and %s" % (tmp_path / "real-fonts.png", tmp_path / "no-chinese-fonts.png")
    title = real_image.crop(*real_title)
    ink = title.ink()
    assert ink >= 150, "the title has hardly any ink (%d pixels); %s" % (ink, where)
    assert title.distinct_levels() >= 8, "the title is not anti-aliased text; %s" % where

    # Compare the area either title covers: box glyphs are wider than real ones.
    left, top = min(real_title[0], boxed_title[0]), min(real_title[1], boxed_title[1])
    right = max(real_title[0] + real_title[2], boxed_title[0] + boxed_title[2])
    bottom = max(real_title[1] + real_title[3], boxed_title[1] + boxed_title[3])
    area = (left, top, right - left, bottom - top)
    differing = screenshots.differing_pixels(real_image.crop(*area), boxed_image.crop(*area))
    assert differing >= ink // 4, \
        "the title looks the same with and without Chinese fonts (%d pixels differ, %d ink); %s" % (
            differing, ink, where)

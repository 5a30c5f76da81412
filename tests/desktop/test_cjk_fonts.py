"""The title's Chinese is heavier than the detail's and sans-serif with each set of Debian's CJK
fonts: the one a fresh install of the package gets, the other alternative, and Noto CJK with its
extra weights. Measured on the drawn window, and by the faces Pango takes for the program's font
request."""
import subprocess

import pytest

from debian_fonts import font_config
from presenter_window import failure_display
from harness.build_programs import build_dir
from harness.desktop import Desktop

SETS = {
    "fresh install (fonts-noto-cjk)": (("fonts-noto-cjk",), "Noto Sans CJK SC"),
    "fonts-wqy-microhei": (("fonts-wqy-microhei",), "WenQuanYi Micro Hei"),
    "fonts-noto-cjk + fonts-noto-cjk-extra": (("fonts-noto-cjk", "fonts-noto-cjk-extra"), "Noto Sans CJK SC"),
}
TITLE_AT_LAUNCH = ("kestrova 正在更新", "17", "semibold")
DETAIL_AT_LAUNCH = ("正在准备安装，请稍候…", "13", "regular")
FAILURE_TITLE = "更新未能完成"


@pytest.fixture(scope="module")
def configs(pytestconfig, tmp_path_factory):
    cache = build_dir(pytestconfig) / "tests" / "debian-fonts"
    return {name: font_config(cache, packages, tmp_path_factory.mktemp("fonts")) for name, (packages, _) in SETS.items()}


@pytest.fixture(scope="module")
def probe(pytestconfig):
    path = build_dir(pytestconfig) / "tests" / "gtk" / "kestrova_font_probe"
    assert path.is_file(), "no %s: build the default preset" % path

    def faces(config, text, size, weight):
        """[(text, family, style, emboldened)] of each run."""
        run = subprocess.run([str(path), text, size, weight], capture_output=True, text=True, check=True, timeout=120,
                             env={"FONTCONFIG_FILE": str(config), "PATH": "/usr/bin:/bin"})
        return [(part, family, style, drawn == "emboldened")
                for part, family, style, _, _, drawn in (line.split("\t") for line in run.stdout.splitlines())]
    return faces


def heavy(style, emboldened):
    return emboldened or style in ("Bold", "Black", "Heavy")


@pytest.mark.parametrize("font_set", SETS)
def test_the_chinese_of_the_title_takes_a_bold_sans_face_and_the_detail_a_regular_one(configs, probe, font_set):
    config, sans = configs[font_set], SETS[font_set][1]
    title = probe(config, *TITLE_AT_LAUNCH)
    detail = probe(config, *DETAIL_AT_LAUNCH)
    chinese_title = [run for run in title if run[0] == "正在更新"]
    chinese_detail = [run for run in detail if run[0].startswith("正在")]
    assert len(chinese_title) == 1 and len(chinese_detail) == 1, (title, detail)
    (_, title_family, title_style, title_bold), (_, detail_family, detail_style, detail_bold) = \
        chinese_title[0], chinese_detail[0]
    assert title_family == detail_family == sans, (title, detail)
    assert heavy(title_style, title_bold) and not heavy(detail_style, detail_bold), (title, detail)
    # The Latin name keeps the face a semibold request for the desktop's sans font has always had.
    latin = subprocess.run(["fc-match", "--format", "%{family[0]}\t%{style[0]}", "Sans:weight=semibold"],
                           capture_output=True, text=True, check=True, timeout=60,
                           env={"FONTCONFIG_FILE": str(config)}).stdout
    assert [run[1:3] for run in title if run[0].strip() == "kestrova"] == [tuple(latin.split("\t"))], title


def ink_density(pixels, top, bottom):
    """The mean coverage of the ink's bounding box between the rows: each pixel's darkness as a
    share of the darkest pixel's, which the glyphs cover whole. Near 0.3 for regular CJK text,
    near 0.5 for bold."""
    background = pixels.background()
    band = pixels.crop(0, top, pixels.width, bottom - top)
    inked = [x for x in range(band.width)
             if any(background - band.pixels[y * band.width + x] > 40 for y in range(band.height))]
    box = band.crop(inked[0], 0, inked[-1] - inked[0] + 1, band.height)
    darkest = min(box.pixels)
    return sum(min(1, max(0, (background - v) / (background - darkest))) for v in box.pixels) / len(box.pixels)


def text_rows(pixels, threshold=40):
    """The (top, bottom) of each band of rows that holds ink, from the top."""
    background = pixels.background()
    inked = [any(background - v > threshold for v in pixels.pixels[y * pixels.width:(y + 1) * pixels.width])
             for y in range(pixels.height)] + [False]
    bands, start = [], None
    for y, has_ink in enumerate(inked):
        if has_ink and start is None:
            start = y
        elif not has_ink and start is not None:
            bands.append((start, y))
            start = None
    return bands


@pytest.mark.parametrize("font_set", SETS)
def test_the_drawn_title_is_visibly_heavier_than_the_detail(presenter, configs, tmp_path, font_set):
    # The same characters in both: the installer's message repeats the failure title.
    with Desktop(tmp_path / "desktop", accessibility=False) as desktop:
        env = dict(desktop.env, FONTCONFIG_FILE=str(configs[font_set]))
        display = failure_display(desktop, presenter, tmp_path, env, message=FAILURE_TITLE)
    # Icon, title, detail, footer, buttons: the bar's groove is too light to count as ink.
    icon, title, detail = text_rows(display.pixels)[:3]
    assert icon[1] - icon[0] >= 60, (text_rows(display.pixels), display.png)
    ratio = ink_density(display.pixels, *title) / ink_density(display.pixels, *detail)
    # Measured: 1.35 (WenQuanYi emboldened), 1.47 (Noto Sans CJK SC Bold); regular beside
    # regular gave 0.95, and the serif semibold face 0.90.
    assert ratio >= 1.25, "title/detail ink %.2f; see %s" % (ratio, display.png)

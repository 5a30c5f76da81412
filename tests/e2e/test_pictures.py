"""scripts/render-pictures: the pictures of every display, and its refusal of text drawn as boxes."""
import struct
import subprocess

import pytest

from harness import fonts
from harness.desktop import SYSTEM_PYTHON
from harness.presenter import REPO_ROOT

SCRIPT = REPO_ROOT / "scripts" / "render-pictures"
PICTURES = ["preparing", "installing", "taking-longer", "long-wait", "install-failed", "success", "reopen-failed"]
WINDOW_SIZE = (430, 260)


def render(binary, tmp_path, *options, timeout):
    return subprocess.run([SYSTEM_PYTHON, str(SCRIPT), "--presenter", str(binary), "--output", str(tmp_path / "out"),
                           "--work-dir", str(tmp_path / "work"), *options],
                          capture_output=True, text=True, timeout=timeout)


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", "%s is not a PNG" % path
    return struct.unpack(">II", header[16:24])


@pytest.mark.long_wait
def test_every_display_is_rendered_and_checked(binary, tmp_path):
    result = render(binary, tmp_path, timeout=600)
    assert result.returncode == 0, result.stderr
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(name + ".png" for name in PICTURES)
    for name in PICTURES:
        assert png_size(tmp_path / "out" / (name + ".png")) == WINDOW_SIZE, name


def test_text_drawn_as_missing_glyph_boxes_fails_the_run(binary, tmp_path):
    boxes = fonts.config_without_chinese(tmp_path / "no-chinese-fonts")
    result = render(binary, tmp_path, "--only", "install-failed", "--fonts-config", str(boxes), timeout=300)
    assert result.returncode == 1, result.stdout + result.stderr
    assert "missing-glyph boxes" in result.stderr, result.stderr
    assert not (tmp_path / "out").exists(), "pictures were published despite the failure"

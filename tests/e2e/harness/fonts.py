"""A fontconfig setup with every installed font except those that cover Chinese.

Text rendered with it shows the missing-glyph boxes, which a rendering of the same window with
the real fonts must differ from.
"""
import subprocess
from pathlib import Path

CHINESE_PROBE = "6b63"  # U+6B63 正


def font_files(pattern, env=None):
    listed = subprocess.run(["fc-list", "--format", "%{file}\n", pattern], capture_output=True, text=True,
                            check=True, timeout=60, env=env)
    return {line for line in listed.stdout.splitlines() if line}


def config_without_chinese(directory):
    directory = Path(directory)
    fonts = directory / "fonts"
    fonts.mkdir(parents=True)
    kept = sorted(font_files(":") - font_files(":charset=%s" % CHINESE_PROBE))
    for index, source in enumerate(kept):
        (fonts / ("%03d-%s" % (index, Path(source).name))).symlink_to(source)
    config = directory / "fonts.conf"
    config.write_text(
        '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
        "  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n"
        '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n'
        % (fonts, directory / "cache"))
    return config

"""The platform layer's include order, as src/platform/README.md writes it, and the build's check of it."""
import shutil
import subprocess

from harness.build_programs import REPOSITORY

CHECK = REPOSITORY / "scripts" / "check-include-order.cmake"


def check(source_dir):
    return subprocess.run(["cmake", f"-DSOURCE_DIR={source_dir}", "-P", str(CHECK)],
                          capture_output=True, text=True, timeout=60)


def test_the_tree_keeps_its_order():
    result = check(REPOSITORY / "src")
    assert result.returncode == 0, result.stderr


def test_a_backwards_include_or_an_unlisted_folder_is_refused(tmp_path):
    platform = tmp_path / "platform"
    for folder in ("view", "gtk/window", "gtk/elsewhere"):
        (platform / folder).mkdir(parents=True)
    shutil.copy(REPOSITORY / "src" / "platform" / "README.md", platform / "README.md")
    (platform / "gtk" / "window" / "Peer.h").write_text('#include "platform/view/Window.h"\n')
    assert check(tmp_path).returncode == 0

    (platform / "view" / "Window.h").write_text('#include "platform/gtk/window/Peer.h"\n')
    (platform / "gtk" / "elsewhere" / "Thing.h").write_text("\n")
    result = check(tmp_path)
    assert result.returncode != 0
    assert "platform/view/Window.h includes platform/gtk/window/Peer.h" in result.stderr
    assert "platform/gtk/elsewhere (of platform/gtk/elsewhere/Thing.h) is not in the include order" in result.stderr

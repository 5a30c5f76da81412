"""scripts/scenario-driver on its own, as an integrator rehearsing an installer would use it."""
import json
import subprocess

import pytest

from harness import session_files
from harness.desktop import SYSTEM_PYTHON
from harness.scenario import DRIVER, driver_argv


def run(argv, timeout=30):
    return subprocess.run(argv, capture_output=True, text=True, timeout=timeout)


@pytest.mark.parametrize("scenario, name, content", [
    (["succeed"], session_files.APP_READY, None),
    (["fail", "--message", "<b>磁盘</b> \"满\""], session_files.INSTALL_FAILED, {"message": "<b>磁盘</b> \"满\""}),
    (["fail", "--content", "{broken"], session_files.INSTALL_FAILED, "{broken"),
    (["cancel"], session_files.CANCEL, ""),
], ids=["succeed", "fail", "fail-raw", "cancel"])
def test_driver_writes_one_whole_file_and_nothing_else(tmp_path, scenario, name, content):
    result = run(driver_argv(tmp_path, *scenario, wait_ready=None))
    assert result.returncode == 0, result.stderr
    assert [p.name for p in tmp_path.iterdir()] == [name], "temporary files left behind"
    written = (tmp_path / name).read_text(encoding="utf-8")
    if isinstance(content, dict):
        assert json.loads(written) == content
    elif content is not None:
        assert written == content
    else:
        json.loads(written)


def test_driver_returns_the_status_of_the_presenter_it_started(tmp_path):
    result = run(driver_argv(tmp_path, "silent", command=["sh", "-c", "exit 7"], wait_ready=None))
    assert result.returncode == 7


def test_driver_gives_up_when_the_presenter_never_gets_ready(tmp_path):
    result = run(driver_argv(tmp_path, "succeed", wait_ready=0.3))
    assert result.returncode == 3
    assert list(tmp_path.iterdir()) == []


def test_driver_help_describes_the_scenarios():
    result = run([SYSTEM_PYTHON, str(DRIVER), "--help"])
    assert result.returncode == 0
    for word in ("succeed", "fail", "cancel", "silent", "--wait-ready", "--after"):
        assert word in result.stdout

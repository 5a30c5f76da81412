"""The kit's command from a shell script against the real window, as an installer in any
language calls it: the wait, a multi-line report under umask 077, cancel and the outcome."""
import os
import stat
import subprocess

from harness.presenter import PresenterView
from harness.waiting import STARTUP_TIMEOUT

SCRIPT = r'''
umask 077
"$PRESENTER" --session-dir "$1" --app-path /nonexistent/kestrova --installer-pid $$ &
window=$!
"$KIT" wait-ready "$1" --pid $window; echo "wait-ready $?"
echo "window $window"
"$KIT" fail "$1" "$(printf '磁盘已满 (E042)\n请清理空间后重试\n第三行只在提示里')"; echo "fail $?"
while [ ! -e "$1/go-on" ]; do sleep 0.1; done
"$KIT" cancel "$1"; echo "cancel $?"
wait $window; echo "presenter $?"
echo "outcome $("$KIT" outcome "$1")"
'''


def test_an_installer_in_sh_drives_the_window_with_the_kit(desktop, presenter, kit, tmp_path):
    session = tmp_path / "session"
    session.mkdir()
    script = desktop.spawn(["/bin/sh", "-c", SCRIPT, "sh", session], env=dict(desktop.env, PRESENTER=str(presenter),
                           KIT=str(kit)), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    for line in script.stdout:
        lines.append(line.strip())
        if line.startswith("fail "):
            break
    assert lines[0] == "wait-ready 0", lines
    assert lines[2] == "fail 0", lines
    report = session / "install-failed.json"
    assert stat.S_IMODE(os.stat(report).st_mode) == 0o644, "readable by a window of another user"
    window = PresenterView(desktop, int(lines[1].split()[1]))
    # The first two lines on screen; all three for screen readers.
    window.wait_for_labels("更新未能完成", "磁盘已满 (E042)\n请清理空间后重试\n第三行只在提示里")

    (session / "go-on").touch()
    rest = script.communicate(timeout=STARTUP_TIMEOUT)[0].splitlines()
    assert rest == ["cancel 0", "presenter 0", "outcome none"], rest


def test_without_a_display_the_wait_ends_with_the_presenter(presenter, kit, tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(PRESENTER=str(presenter), KIT=str(kit))
    run = subprocess.run(["/bin/sh", "-c", '"$PRESENTER" --session-dir "$1" --app-path /a & '
                          '"$KIT" wait-ready "$1" --pid $! --timeout 60; echo "status $?"', "sh", str(tmp_path)],
                         env=env, capture_output=True, text=True, timeout=30)
    assert run.stdout == "status 4\n", run.stdout + run.stderr

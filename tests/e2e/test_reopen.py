"""The reopen button: starting the app in each layout, and failing to."""
import os
import select
import shlex
import subprocess
import time
from pathlib import Path

import pytest

from harness import processes, recording_apps, session_files, x11
from harness.presenter import PresenterView, arguments
from harness.waiting import observe, wait_for

import steps
import texts

pytestmark = pytest.mark.sanitized


@pytest.mark.parametrize("layout", recording_apps.LAYOUTS)
def test_reopen_starts_the_app_which_outlives_the_presenter(launch, desktop, session_dir, tmp_path, layout):
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", layout, record)
    presenter = launch(app_path=app)
    window = presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    opacity = x11.PropertySpy(desktop, window, "_NET_WM_WINDOW_OPACITY")

    presenter.click(texts.REOPEN_BUTTON)
    presenter.wait_for_labels(texts.DETAIL_WAITING_FOR_APP)
    assert presenter.first_seen(texts.TITLE_REOPENING) <= presenter.first_seen(texts.DETAIL_WAITING_FOR_APP)
    presenter.first_seen(texts.DETAIL_REOPENING)
    app_pid, _ = wait_for(lambda: recording_apps.read_record(record), what="the app to start")
    assert processes.is_running(app_pid)
    assert presenter.zombie_children() == [], "the presenter left unreaped children"

    assert presenter.wait_exit(15) == 0, presenter.output_text()
    opacity.stop()
    assert [v for _, v in opacity.values if v is not None and v < x11.OPACITY_OPAQUE], "no fade before exit"
    assert processes.is_running(app_pid), "the app ended with the presenter (state %r)" % processes.process_state(app_pid)
    assert not (session_dir / session_files.FINISHED).exists()


def _entry(root, body):
    entry = root / "kestrova.desktop"
    entry.parent.mkdir(parents=True, exist_ok=True)
    entry.write_text("[Desktop Entry]\nType=Application\nName=kestrova\n" + body)
    return entry


def _empty_dir(root):
    app = root / "kestrova.AppDir"  # nothing to start inside
    app.mkdir(parents=True)
    return app


def _without_shebang(root):
    script = root / "kestrova-run"
    script.parent.mkdir(parents=True, exist_ok=True)
    script.write_text('touch "$0.ran"\n')
    script.chmod(0o755)
    return script


# (kind, how the app is made, the detail shown)
UNUSABLE_APPS = [
    ("missing", lambda root: root / "gone" / "kestrova.AppDir", "无法打开应用“kestrova.AppDir”：找不到该应用。"),
    ("empty-dir", _empty_dir, "无法打开应用“kestrova.AppDir”：其中没有可启动的程序。"),
    ("entry-path-missing", lambda root: _entry(root, "Exec=/bin/true\nPath=/nonexistent/dir\n"),
     "无法打开应用“kestrova.desktop”：无法进入该应用的工作目录。"),
    ("entry-without-exec", lambda root: _entry(root, ""), "无法打开应用“kestrova.desktop”：其中没有可启动的程序。"),
    ("script-without-shebang", _without_shebang, "无法打开应用“kestrova-run”：该应用的文件格式无法在本机运行。"),
]


@pytest.mark.parametrize("kind, make, detail", UNUSABLE_APPS, ids=[c[0] for c in UNUSABLE_APPS])
def test_reopen_of_an_unusable_app_says_why_and_keeps_the_window(launch, session_dir, tmp_path, kind, make, detail):
    app = make(tmp_path / "apps")
    presenter = launch(app_path=app)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.REOPEN_BUTTON)
    frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED, detail)
    assert steps.buttons_showing(frame)
    assert not presenter.exited()
    assert not Path(str(app) + ".ran").exists(), "the script was run by a shell"


class PipedPresenter(PresenterView):
    """A presenter whose output an installer reads through a pipe, as installers capture it."""

    def __init__(self, desktop, binary, argv):
        self.process = desktop.spawn([str(binary), *argv], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        super().__init__(desktop, self.process.pid)

    def exited(self):
        return self.process.poll() is not None

    def read_to_end(self, timeout):
        """The output up to its end; fails when the pipe is still open after timeout seconds."""
        fd, data, deadline = self.process.stdout.fileno(), b"", time.monotonic() + timeout
        while True:
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise AssertionError("the presenter's output pipe is still open after %.0f s" % timeout)
            chunk = os.read(fd, 65536)
            if not chunk:
                return data
            data += chunk


def _script(path, body):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("#!/bin/sh\n" + body + "\n")
    path.chmod(0o755)


def _record_body(record, then):
    # Noise on both output streams: an app that inherited the presenter's would hold the pipe open.
    return ("echo started; echo started >&2\n"
            "printf '%%s\\n' \"$$\" > %(tmp)s && mv %(tmp)s %(record)s\n%(then)s"
            % {"tmp": shlex.quote(str(record) + ".tmp"), "record": shlex.quote(str(record)), "then": then})


def _appdir(root, body):
    app = root / "kestrova.AppDir"
    _script(app / "AppRun", body)
    return app


def _terminal_entry(root, body):
    program = root / "bin" / "kestrova-in-terminal"
    _script(program, body)
    entry = root / "kestrova.desktop"
    entry.write_text("[Desktop Entry]\nType=Application\nName=kestrova\nTerminal=true\nExec=%s\n" % program)
    return entry


# (case, how the app is made, what it does, whether the reopen succeeds, the detail on failure)
REOPEN_OUTCOMES = [
    ("apprun-exits-3", _appdir, "exit 3", False, "无法打开应用“kestrova.AppDir”：该应用启动后立即退出（退出状态 3）。"),
    ("launcher-hands-over", _appdir, "exit 0", True, None),
    ("terminal-entry", _terminal_entry, "exec sleep 600", True, None),
    ("long-running-apprun", _appdir, "exec sleep 600", True, None),
]


@pytest.mark.parametrize("case, make, then, succeeds, detail", REOPEN_OUTCOMES, ids=[c[0] for c in REOPEN_OUTCOMES])
def test_reopen_is_judged_by_what_the_app_does_at_start(desktop, binary, session_dir, tmp_path,
                                                         case, make, then, succeeds, detail):
    record = tmp_path / "app-started"
    app = make(tmp_path / "apps", _record_body(record, then))
    presenter = PipedPresenter(desktop, binary, arguments(session_dir, app, source_version="1.2.0",
                                                          target_version="1.3.0"))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    pressed = time.monotonic()
    presenter.click(texts.REOPEN_BUTTON)
    app_pid = wait_for(lambda: recording_apps.read_record(record), what="the app to start")[0]
    if not succeeds:
        frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED, detail)
        assert steps.buttons_showing(frame)
        observe(1.0)
        assert not presenter.exited(), "the presenter went away after a failed reopen"
        return

    assert processes.wait_exit(presenter.process, 15, what="the presenter after the reopen") == 0
    print("%s: reopen press to exit %.2f s" % (case, time.monotonic() - pressed))
    # The installer's pipe ends with the presenter, whatever the app does meanwhile.
    presenter.read_to_end(10)
    assert presenter.zombie_children() == [], "the presenter left unreaped children"
    if then.startswith("exec sleep"):
        assert processes.is_running(app_pid), "the app ended with the presenter"
    if case == "terminal-entry":
        parent = int(Path("/proc/%d/stat" % app_pid).read_text().rsplit(")", 1)[1].split()[1])
        assert Path("/proc/%d/comm" % parent).read_text().strip() == "xterm", "not run by the desktop's terminal"

"""The reopen button: starting the app in each layout, and failing to."""
import os
import select
import shlex
import signal
import subprocess
import time
from pathlib import Path

import pytest

from harness import processes, recording_apps, session_files, x11
from harness.desktop import SYSTEM_PYTHON
from harness.presenter import Presenter, PresenterView, arguments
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


# What an installer may leave the presenter with: the signals it ignores and those it blocks, all of
# which survive exec. An ignored SIGCHLD has the kernel reap the presenter's children unseen.
SIGNALS_LEFT_IGNORED = ("SIGCHLD", "SIGPIPE", "SIGHUP")
SIGNALS_LEFT_BLOCKED = ("SIGTERM", "SIGUSR1")
_START_WITH_SIGNALS_LEFT = (
    "import os, signal, sys\n"
    "for name in sys.argv[1].split(','): signal.signal(getattr(signal, name), signal.SIG_IGN)\n"
    "signal.pthread_sigmask(signal.SIG_BLOCK, [getattr(signal, name) for name in sys.argv[2].split(',')])\n"
    "os.execv(sys.argv[3], sys.argv[3:])\n")


class PresenterWithSignalsLeft(Presenter):
    """A presenter started by an installer that ignores and blocks signals (exec keeps the pid)."""

    def __init__(self, desktop, binary, argv):
        super().__init__(desktop, SYSTEM_PYTHON, ["-c", _START_WITH_SIGNALS_LEFT, ",".join(SIGNALS_LEFT_IGNORED),
                                                  ",".join(SIGNALS_LEFT_BLOCKED), str(binary), *argv])


def _signal_masks(record):
    """The started program's ignored and blocked signals, from its /proc status, or None before it ran."""
    try:
        lines = Path(record).read_text().splitlines()
    except FileNotFoundError:
        return None
    fields = dict(line.split(":\t", 1) for line in lines if ":\t" in line)
    return {name: int(fields[name], 16) for name in ("SigIgn", "SigBlk")}


# (signal, the mask that must not hold it in the started program)
INHERITED_SIGNAL_STATE = [(name, "SigIgn") for name in SIGNALS_LEFT_IGNORED] + \
                         [(name, "SigBlk") for name in SIGNALS_LEFT_BLOCKED]


@pytest.mark.parametrize("layout", ["desktop-entry", "executable"])
def test_an_app_exiting_at_once_is_seen_whatever_signals_the_installer_left(desktop, binary, session_dir, tmp_path,
                                                                            layout):
    record = tmp_path / "app-signals"
    # The shell keeps the dispositions and the mask it was started with, so its own status shows
    # what it got. It is read with builtins: while the shell waits for a command it runs, it
    # blocks every signal itself.
    script = ("#!/bin/sh\nwhile read -r line; do case $line in Sig*) printf '%%s\\n' \"$line\";; esac; done"
              " < /proc/$$/status > %(tmp)s\nmv %(tmp)s %(record)s\nexit 3\n"
              % {"tmp": shlex.quote(str(record) + ".tmp"), "record": shlex.quote(str(record))})
    app = recording_apps.make_app(tmp_path / "apps", layout, record, script=script)
    presenter = PresenterWithSignalsLeft(desktop, binary, arguments(session_dir, app))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.REOPEN_BUTTON)
    masks = wait_for(lambda: _signal_masks(record), what="the app to start")
    frame = presenter.wait_for_frame(
        lambda frame: texts.TITLE_REOPEN_FAILED in frame.label_texts()
        and any("该应用启动后立即退出（退出状态 3）" in text for text in frame.label_texts()),
        "the reopen failure naming exit status 3")
    assert steps.buttons_showing(frame)
    assert not presenter.exited(), "the presenter went away after a failed reopen"
    for name, mask in INHERITED_SIGNAL_STATE:
        assert not masks[mask] & (1 << (getattr(signal, name) - 1)), "%s in the started program's %s" % (name, mask)
    assert masks["SigBlk"] == 0, "the started program has signals blocked: %#x" % masks["SigBlk"]

"""One run of the presenter in a private desktop, and what can be observed of it."""
import os
from pathlib import Path

from . import processes, roles, x11
from .session_files import APP_READY, FINISHED, READY, marker_is_valid, write_atomically
from .waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for

REPO_ROOT = Path(__file__).resolve().parents[3]
DEFAULT_BINARY = REPO_ROOT / "build" / "KestrovaUpdatePresenter"
BINARY_VARIABLE = "KESTROVA_PRESENTER"


def presenter_binary(option=None):
    """The binary under test: $KESTROVA_PRESENTER (to test an installed package), else the
    --presenter option (which CTest passes), else the build dir's."""
    return Path(os.environ.get(BINARY_VARIABLE) or option or DEFAULT_BINARY)


def arguments(session_dir, app_path, log_path=None, source_version=None, target_version=None):
    argv = ["--session-dir", str(session_dir), "--app-path", str(app_path)]
    for option, value in (("--log-path", log_path), ("--source-version", source_version),
                          ("--target-version", target_version)):
        if value is not None:
            argv += [option, str(value)]
    return argv


class PresenterView:
    """A running presenter observed by its pid: its accessible tree, its window, its children."""

    def __init__(self, desktop, pid):
        self.desktop = desktop
        self.pid = pid
        self.window = None

    def exited(self):
        return not processes.is_running(self.pid)

    def output_text(self):
        return "(not captured)"

    def tree(self, extents=False):
        return self.desktop.agent.tree(self.pid, extents=extents)

    def frame(self, extents=False):
        """The window's accessible frame, or None while it is not showing."""
        tree = self.tree(extents=extents)
        if tree is None:
            return None
        frames = [node for node in tree.children if node.role == "frame" and node.showing]
        return frames[0] if len(frames) == 1 else None

    def wait_for_window(self, timeout=STARTUP_TIMEOUT):
        """Waits until the window is mapped and its accessible tree is complete; returns the X window id."""
        def mapped():
            if self.exited():
                raise AssertionError("presenter exited before showing a window; output:\n%s" % self.output_text())
            windows = x11.visible_windows(self.desktop, self.pid)
            return windows[0] if len(windows) == 1 else None
        self.window = wait_for(mapped, timeout, what="the presenter's window")
        wait_for(lambda: (lambda f: f is not None and f.find_all(roles.PUSH_BUTTON))(self.frame()),
                 timeout, what="the window's accessible tree")
        return self.window

    def wait_for_frame(self, predicate, what, timeout=EVENT_TIMEOUT, extents=False):
        """Waits until predicate(frame) holds; returns that frame."""
        def check():
            frame = self.frame(extents=extents)
            return frame if frame is not None and predicate(frame) else None
        return wait_for(check, timeout, interval=0.05, what=what)

    def wait_for_labels(self, *texts, timeout=EVENT_TIMEOUT):
        return self.wait_for_frame(lambda frame: all(text in frame.label_texts() for text in texts),
                                   "labels %r" % (texts,), timeout)

    def texts_seen(self):
        """(time, text) of every text a label was given, as the agent saw the changes, oldest first."""
        return [(event["t"], event["inserted"]) for event in self.desktop.agent.history(self.pid)
                if event["type"] == "object:text-changed:insert" and event["inserted"]]

    def first_seen(self, text, timeout=EVENT_TIMEOUT):
        """When a label first got this text; waits for the event, which may arrive after a tree read."""
        def seen():
            return [when for when, given in self.texts_seen() if given == text]
        try:
            return wait_for(seen, timeout, what="%r among the texts shown" % text)[0]
        except AssertionError:
            raise AssertionError("%r never shown; texts seen: %r" % (text, [t for _, t in self.texts_seen()]))

    def click(self, button_name):
        self.desktop.agent.do_action(self.pid, roles.PUSH_BUTTON, button_name, "click")

    def zombie_children(self):
        zombies = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    stat = (entry / "stat").read_text()
                except OSError:
                    continue
                fields = stat[stat.rindex(")") + 2:].split()
                if fields[0] == "Z" and int(fields[1]) == self.pid:
                    zombies.append(int(entry.name))
        return zombies


class Presenter(PresenterView):
    """A presenter this test started."""

    def __init__(self, desktop, binary, argv, env=None, name="presenter"):
        self.output = desktop.root / ("%s-output.log" % name)
        self.process = desktop.spawn([str(binary), *argv], env=env, log_name=name + "-output")
        super().__init__(desktop, self.process.pid)

    def exited(self):
        return self.process.poll() is not None

    def wait_exit(self, timeout=EVENT_TIMEOUT):
        return processes.wait_exit(self.process, timeout)

    def output_text(self):
        return self.output.read_text(errors="replace") if self.output.exists() else ""


def run_success_scenario(desktop, binary, work_dir, log_name="presenter", env=None, extra_arguments=()):
    """The success run from an installer's point of view, for any binary (a build's, an unpacked or an
    installed package's): starts it, waits for presenter-ready, reports the new version as running and
    waits for presenter-finished and the exit. Returns the session dir."""
    session = Path(work_dir) / "session"
    app = Path(work_dir) / "kestrova.AppDir"
    app.mkdir(exist_ok=True)
    presenter = desktop.spawn([binary, *arguments(session, app, source_version="1.2.0", target_version="1.3.0"),
                               *extra_arguments], log_name=log_name, env=env)
    wait_for(lambda: marker_is_valid(session / READY) or presenter.poll() is not None, STARTUP_TIMEOUT,
             what=READY)
    assert presenter.poll() is None, "the presenter ended before its window was ready"
    assert marker_is_valid(session / READY)
    assert not (session / FINISHED).exists()

    write_atomically(session / APP_READY, '{"version": "1.3.0"}')
    wait_for(lambda: marker_is_valid(session / FINISHED), STARTUP_TIMEOUT, what=FINISHED)
    assert processes.wait_exit(presenter, STARTUP_TIMEOUT, what="the presenter after success") == 0
    assert (session / APP_READY).exists(), "the presenter deletes nothing"
    return session

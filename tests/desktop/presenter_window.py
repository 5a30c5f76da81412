"""The presenter's window brought to a display that stands still, for screenshots."""
import json
from collections import namedtuple

from harness import roles
from harness.screenshots import capture as capture_window
from harness.session_files import write_atomically
from harness.waiting import STARTUP_TIMEOUT, wait_for
from harness.x11 import geometry as window_geometry

LIGHT = 200  # the lowest grey level that still counts as a light background

# The window's id, its (x, y, width, height) on the screen, its grey levels, the PNG they came from
# and the presenter's process.
Display = namedtuple("Display", "window geometry pixels png process")


def start_presenter(desktop, presenter, work_dir, env=None, app=None):
    session = work_dir / "session"
    if app is None:
        app = work_dir / "kestrova.AppDir"
        app.mkdir(exist_ok=True)
    process = desktop.spawn([presenter, "--session-dir", session, "--app-path", app,
                             "--source-version", "1.2.0", "--target-version", "1.3.0"],
                            log_name="presenter", env=env)
    wait_for(lambda: (session / "presenter-ready").exists() or process.poll() is not None, STARTUP_TIMEOUT,
             what="presenter-ready")
    assert process.poll() is None, "the presenter ended before its window was ready"
    return process, session


def failure_display(desktop, presenter, work_dir, env=None, message="磁盘空间不足"):
    """Shows the failure display with the installer's message, whose bar stands still, and returns
    it as a Display.

    The display is taken once three screenshots in a row are the same: until the failure display
    is drawn, the running bar moves."""
    process, session = start_presenter(desktop, presenter, work_dir, env)
    window = wait_for(lambda: (desktop.windows_of(process) or [None])[-1], STARTUP_TIMEOUT,
                      what="the presenter's window")
    write_atomically(session / "install-failed.json", json.dumps({"message": message}, ensure_ascii=False))
    pixels, png = still_capture(desktop, window, work_dir)
    return Display(window, window_geometry(desktop, window), pixels, png, process)


def still_capture(desktop, window, work_dir, name="window"):
    """The window's grey levels and PNG once three screenshots in a row are the same."""
    shots = []

    def settled():
        png = work_dir / ("%s-%d.png" % (name, len(shots) % 3))
        shots.append((capture_window(desktop, window, png), png))
        return len(shots) >= 3 and shots[-1][0].pixels == shots[-2][0].pixels == shots[-3][0].pixels

    wait_for(settled, STARTUP_TIMEOUT, interval=0.1, what="the window to stand still")
    return shots[-1]


VIEW_ROLES = ("icon", "label", roles.PUSH_BUTTON, "progress bar")


def laid_out(desktop, display):
    """{(role, text or name): (x, y, width, height) in the window} of every showing view of the
    failure display, read through the desktop's accessibility agent."""
    def complete():
        frame = desktop.agent.tree(display.process.pid, extents=True)
        if frame is None:
            return None
        nodes = [node for node in frame.walk() if node.role in VIEW_ROLES and node.showing]
        boxes = {(node.role, node.text or node.name): tuple(node.extents) for node in nodes}
        return boxes if len(boxes) == len(nodes) and any(role == roles.PUSH_BUTTON for role, _ in boxes) else None
    return wait_for(complete, STARTUP_TIMEOUT, what="the failure display's accessible views")

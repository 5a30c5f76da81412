"""Faults on the real program at its start and its end: a display that goes away, never answers or is
not there, too few free file descriptors, and startup ids of every length."""
import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

from harness import processes, recording_apps, session_files, x11
from harness.presenter import Presenter, arguments
from harness.silent_display import SilentXDisplay
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for

import steps
import texts


# --- the display going away ----------------------------------------------------------------------

def cpu_seconds(pid):
    """User and system CPU time of a process (also of a zombie), or None once it is reaped."""
    try:
        fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def command_name(pid):
    try:
        return Path("/proc/%d/comm" % pid).read_text().strip()
    except OSError:
        return None  # ended meanwhile


def x_server_of(desktop):
    found = [pid for pid in processes.tagged_processes(desktop.token) if command_name(pid) == "Xvfb"]
    assert len(found) == 1, found
    return found[0]


def test_presenter_exits_without_spinning_when_the_x_server_dies(shown, desktop):
    before = cpu_seconds(shown.pid)
    os.kill(x_server_of(desktop), signal.SIGKILL)
    killed = time.monotonic()
    samples = []

    def ended():
        used = cpu_seconds(shown.pid)  # read before poll() reaps it
        if used is not None:
            samples.append(used)
        return shown.process.poll() is not None
    wait_for(ended, 10, what="the presenter to exit without its display")
    elapsed = time.monotonic() - killed
    used = samples[-1] - before
    assert used < 1.0, "the presenter used %.2f s of CPU in the %.1f s before it exited with %s" % (
        used, elapsed, shown.process.returncode)


@pytest.mark.parametrize("moment, status", [
    ("window shown", 1),
    ("presenter-finished written", 0),
    ("fading", 0),
], ids=["before-success", "in-the-wait-after-success", "in-the-fade"])
def test_a_display_lost_once_success_is_recorded_still_ends_with_0(launch, desktop, session_dir, moment, status):
    presenter = launch()
    window = presenter.wait_for_window()
    opacity = x11.PropertySpy(desktop, window, "_NET_WM_WINDOW_OPACITY")
    if moment != "window shown":
        session_files.write_atomically(session_dir / session_files.APP_READY, "{\"pid\": 1}")
        finished = session_dir / session_files.FINISHED
        if moment == "presenter-finished written":
            wait_for(lambda: session_files.marker_is_valid(finished), interval=0.005, what="presenter-finished")
        else:
            wait_for(lambda: any(value is not None and value < x11.OPACITY_OPAQUE for _, value in opacity.values),
                     interval=0.002, what="the fade")
        assert session_files.marker_is_valid(finished)
    assert presenter.process.poll() is None, "the presenter ended before its display went away"
    desktop.kill_display_server()
    assert presenter.wait_exit(EVENT_TIMEOUT) == status, presenter.output_text()
    opacity.stop()


def test_a_display_that_never_answers_counts_as_none(desktop, binary, session_dir, app_path):
    """A server that accepts the connection and stays silent: no window, no marker, an end within
    the connection's bound, as without a display; the example installer goes on."""
    with SilentXDisplay() as silent:
        env = dict(desktop.env, DISPLAY=silent.display)
        started = time.monotonic()
        presenter = Presenter(desktop, binary, arguments(session_dir, app_path), env=env)
        assert presenter.wait_exit(STARTUP_TIMEOUT) == 0, presenter.output_text()
        waited = time.monotonic() - started
        assert silent.connections() >= 1, "the presenter never tried the silent display"
    assert 4 <= waited < 15, "ended %.1f s after the start" % waited
    assert list(session_dir.iterdir()) == [], "a marker was written"
    assert presenter.output_text() == ""


def test_without_any_display_it_ends_at_once_and_says_nothing(binary, tmp_path, session_dir, app_path):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR")}
    run = subprocess.run([str(binary), *arguments(session_dir, app_path)], env=env, capture_output=True, timeout=30)
    assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")
    assert list(session_dir.iterdir()) == []


# --- what the start is given: descriptors, startup ids ------------------------------------------

def _with_free_descriptors(free, binary):
    """The program started with only its standard streams open and room for `free` more."""
    return "sh", ["-c", 'ulimit -n %d && exec "$@"' % (3 + free), "sh", str(binary)]


@pytest.mark.parametrize("free", [1, 4, 8])
def test_too_few_free_descriptors_end_the_start_with_one_line_and_0(desktop, binary, session_dir, app_path, free):
    program, words = _with_free_descriptors(free, binary)
    presenter = Presenter(desktop, program, [*words, *arguments(session_dir, app_path)])
    assert presenter.wait_exit(STARTUP_TIMEOUT) == 0, presenter.output_text()
    assert presenter.output_text() == "Too few free file descriptors to show the window.\n"
    assert list(session_dir.iterdir()) == []


def test_twenty_free_descriptors_are_enough_for_a_reopen_and_the_success(desktop, binary, session_dir, tmp_path):
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", "executable", record)
    program, words = _with_free_descriptors(20, binary)
    presenter = Presenter(desktop, program, [*words, *arguments(session_dir, app)])
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    presenter.click(texts.REOPEN_BUTTON)
    wait_for(lambda: recording_apps.read_record(record), what="the app to start")
    steps.reports_success(presenter, session_dir)
    assert presenter.output_text() == ""


@pytest.mark.parametrize("length", [4096, 5000, 64 * 1024])
def test_a_long_startup_id_is_carried_on_x11(launch, desktop, session_dir, length):
    startup_id = "kestrova-%d_TIME0" % length
    startup_id += "k" * (length - len(startup_id))
    presenter = launch(env=dict(desktop.env, DESKTOP_STARTUP_ID=startup_id))
    window = presenter.wait_for_window()
    # GDK puts it on the window that leads the program's windows.
    leader = desktop.run(["xprop", "-id", str(window), "WM_CLIENT_LEADER"]).stdout.decode().split()[-1]
    shown = desktop.run(["xprop", "-id", leader, "-notype", "_NET_STARTUP_ID"]).stdout.decode()
    assert shown.strip() == '_NET_STARTUP_ID = "%s"' % startup_id, shown[:200]
    wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY), what="presenter-ready")
    session_files.write_atomically(session_dir / session_files.CANCEL, "")
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()

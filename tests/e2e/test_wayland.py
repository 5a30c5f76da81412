"""The window natively on Wayland, under headless compositors with no X server, read through AT-SPI."""
import subprocess
import threading
import time

import pytest

from harness import processes, roles, session_files, x11
from harness.presenter import Presenter, arguments
from harness.scenario import start_driver
from harness.silent_display import SilentXDisplay
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for
from harness.desktop import SCREEN_HEIGHT, SCREEN_WIDTH
from harness.wayland import COMPOSITORS, CompositorDidNotStart, WaylandDesktop, compositor_unavailable

import steps
import texts

WIDTH, HEIGHT = 430, 260
OPTIONAL_COMPOSITORS = ("mutter", "cage")


def compositor(name, xwayland=False):
    return pytest.param((name, xwayland), id=name + ("-with-xwayland" if xwayland else ""),
                        marks=pytest.mark.skipif(compositor_unavailable(name) is not None,
                                                 reason=compositor_unavailable(name) or ""))


@pytest.fixture
def wayland(request, tmp_path):
    name, xwayland = getattr(request, "param", ("weston", False))
    desktop = WaylandDesktop(tmp_path / "desktop", compositor=name, xwayland=xwayland)
    try:
        try:
            desktop.start()
        except CompositorDidNotStart as error:
            # weston and sway are the ones the tests rely on; the others are tried where they start.
            if name in OPTIONAL_COMPOSITORS:
                pytest.skip(str(error))
            raise
        yield desktop
    finally:
        desktop.stop()
        processes.reap_orphans()


@pytest.fixture
def start(wayland, binary, session_dir, app_path):
    def launch(env=None, **overrides):
        options = dict(session_dir=session_dir, app_path=app_path, source_version="1.2.0", target_version="1.3.0")
        options.update(overrides)
        return Presenter(wayland, binary, arguments(**options), env=env)
    return launch


def wait_for_window(presenter):
    """The window's accessible frame once it shows with its whole tree."""
    def shown():
        if presenter.exited():
            raise AssertionError("presenter exited before showing a window; output:\n%s" % presenter.output_text())
        frame = presenter.frame(extents=True)
        return frame if frame is not None and frame.find_all(roles.PUSH_BUTTON) else None
    return wait_for(shown, STARTUP_TIMEOUT, what="the presenter's window")


# What each compositor does with the window, where it can be asked: sway answers for its tree.
SWAY_PLACEMENT = {"x": (SCREEN_WIDTH - WIDTH) // 2, "y": (SCREEN_HEIGHT - HEIGHT) // 2, "width": WIDTH, "height": HEIGHT}


@pytest.mark.parametrize("wayland", [compositor(name) for name in COMPOSITORS], indirect=True)
def test_the_window_shows_on_wayland_with_its_texts_at_its_size(wayland, start, session_dir):
    assert "DISPLAY" not in wayland.env
    presenter = start()
    frame = wait_for_window(presenter)
    assert frame.name == texts.WINDOW_TITLE
    assert tuple(frame.extents[2:]) == (WIDTH, HEIGHT), frame.extents
    labels = frame.label_texts()
    assert texts.TITLE_UPDATING in labels and texts.footer_with_versions("1.2.0", "1.3.0") in labels, labels
    assert not steps.buttons_showing(frame)
    assert frame.find("progress bar").name == texts.PROGRESS_NAME
    wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY), what="presenter-ready")
    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    if wayland.compositor == "sway":
        node = wayland.sway_window(presenter.pid)
        # Floating (fixed size), centred by sway, and no title bar or border of sway's.
        assert node["type"] == "floating_con" and node["border"] == "csd", node
        assert node["rect"] == SWAY_PLACEMENT, node["rect"]
        assert node["focused"], "not active at start"
        # The compositor's close request is refused, as the window manager's is on X11.
        wayland.sway_command("[pid=%d] kill" % presenter.pid)
        observe(1.0)
        assert wayland.sway_window(presenter.pid) is not None, "the window closed"
    assert not presenter.exited()


class RegionSampler:
    """The mean brightness of a small part of the screen, taken as often as grim can, with the time."""

    def __init__(self, desktop, x, y, size=16):
        self.samples = []
        self._argv = ["grim", "-g", "%d,%d %dx%d" % (x, y, size, size), "-t", "ppm", "-"]
        self._env = desktop.env
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            shot = subprocess.run(self._argv, env=self._env, capture_output=True, timeout=STARTUP_TIMEOUT)
            if shot.returncode == 0:
                pixels = shot.stdout.split(b"\n", 3)[3]
                self.samples.append((time.monotonic(), sum(pixels) / len(pixels)))

    def stop(self):
        self._stop.set()
        self._thread.join(STARTUP_TIMEOUT)


@pytest.mark.parametrize("wayland", [compositor("sway")], indirect=True)
def test_success_fades_the_window_out_and_exits_0(wayland, start, session_dir):
    presenter = start()
    wait_for_window(presenter)
    rect = wayland.sway_window(presenter.pid)["rect"]
    # A plain part of the window's light background, left of the icon, against sway's dark one.
    # Two samplers take turns in effect, so that a loaded machine still catches the 0.2 s fade.
    samplers = [RegionSampler(wayland, rect["x"] + 40, rect["y"] + 40) for _ in range(2)]
    wait_for(lambda: all(s.samples and s.samples[-1][1] > 150 for s in samplers), what="the window on screen")
    driver = start_driver(wayland, session_dir, "succeed")
    presenter.wait_for_labels(texts.TITLE_DONE, texts.DETAIL_OPENING, texts.footer_updated_to("1.3.0"))
    assert session_files.marker_is_valid(session_dir / session_files.FINISHED)
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    assert processes.wait_exit(driver, EVENT_TIMEOUT) == 0
    gone = time.monotonic()
    wait_for(lambda: all(s.samples[-1][0] > gone + 0.1 for s in samplers), what="pictures after the exit")
    for sampler in samplers:
        sampler.stop()

    window = max(value for s in samplers for _, value in s.samples)
    desktop = samplers[0].samples[-1][1]
    assert window - desktop > 100, "window %.0f, desktop %.0f" % (window, desktop)
    seen = [[round(value) for _, value in s.samples] for s in samplers]
    between = [[value for _, value in s.samples if desktop + 10 < value < window - 10] for s in samplers]
    assert any(between), "no picture between the window and the desktop: %r" % seen
    for values in between:
        assert values == sorted(values, reverse=True), "not fading out: %r" % seen


@pytest.mark.parametrize("wayland", [compositor("weston")], indirect=True)
def test_a_failure_shows_its_message_and_the_buttons(wayland, start, session_dir):
    presenter = start()
    wait_for_window(presenter)
    frame = steps.fail_installation(presenter, session_dir, message="磁盘空间不足，安装已停止。")
    assert sorted(frame.label_texts()) == sorted([texts.TITLE_FAILED, "磁盘空间不足，安装已停止。", texts.FOOTER_FAILED])
    assert steps.buttons_showing(frame)
    assert not presenter.exited()
    assert not (session_dir / session_files.FINISHED).exists()


@pytest.mark.parametrize("wayland", [compositor("weston", xwayland=True)], indirect=True)
@pytest.mark.parametrize("gdk_backend, silent_x, on_x11", [
    (None, False, True),
    ("wayland", False, False),
    ("wayland,x11", False, False),
    ("x11", False, True),
    (None, True, False),
    ("x11", True, False),
], ids=["unset-takes-xwayland", "wayland", "wayland-first", "x11", "x-display-silent-takes-wayland",
        "x11-asked-but-silent-takes-wayland"])
def test_x11_first_unless_gdk_backend_asks_for_wayland(wayland, start, gdk_backend, silent_x, on_x11):
    env = dict(wayland.env)
    if gdk_backend is not None:
        env["GDK_BACKEND"] = gdk_backend
    with SilentXDisplay() as silent:
        if silent_x:
            env["DISPLAY"] = silent.display
        presenter = start(env=env)
        frame = wait_for_window(presenter)
    assert tuple(frame.extents[2:]) == (WIDTH, HEIGHT)
    x_windows = x11.visible_windows(wayland, presenter.pid)
    assert bool(x_windows) == on_x11, "windows on Xwayland: %r" % x_windows


@pytest.mark.parametrize("wayland", [compositor("weston")], indirect=True)
@pytest.mark.parametrize("after_success, status", [(False, 1), (True, 0)], ids=["before-success", "after-success"])
def test_the_compositor_going_away_ends_with_0_only_once_success_is_recorded(wayland, start, session_dir,
                                                                            after_success, status):
    presenter = start()
    wait_for_window(presenter)
    if after_success:
        session_files.write_atomically(session_dir / session_files.APP_READY, "{}")
        wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.FINISHED), interval=0.005,
                 what="presenter-finished")
    assert presenter.process.poll() is None
    wayland.kill_display_server()
    assert presenter.wait_exit(EVENT_TIMEOUT) == status, presenter.output_text()


# Longer than a Wayland message takes (4096 bytes with its header), at the edge and far beyond.
LONG_STARTUP_IDS = [4096, 5000, 64 * 1024]


@pytest.mark.parametrize("wayland", [compositor("sway")], indirect=True)
@pytest.mark.parametrize("variable", ["XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"])
@pytest.mark.parametrize("length", LONG_STARTUP_IDS)
def test_a_startup_id_too_long_for_wayland_is_dropped_and_the_window_shows(wayland, start, session_dir, variable,
                                                                          length):
    presenter = start(env=dict(wayland.env, **{variable: "k" * length}))
    wait_for_window(presenter)
    wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY), what="presenter-ready")
    assert wayland.sway_window(presenter.pid) is not None
    session_files.write_atomically(session_dir / session_files.CANCEL, "")
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()

"""Faults on the real program: odd session files and dirs, hostile app paths, closed standard streams."""
import json
import os
import shutil
import time
from pathlib import Path

import pytest

from harness import processes, recording_apps, roles, screenshots, session_files, x11
from harness.presenter import arguments
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, observe, wait_for

import steps
import texts

SUCCESS_REPORT = b'{"pid": 1}'


def place(session_dir, name, make):
    """Makes the entry under a temporary name, then renames it into place, as an installer would."""
    temporary = Path(session_dir) / (".%s.new" % name)
    make(temporary)
    os.rename(temporary, Path(session_dir) / name)


def contents(data):
    return lambda path: path.write_bytes(data)


def sparse(size):
    def make(path):
        with open(path, "wb") as stream:
            stream.truncate(size)
    return make


def settled_frame(presenter):
    """The frame once its labels' boxes read twice in a row agree: laid out after the last change."""
    previous = []

    def settled():
        frame = presenter.frame(extents=True)
        boxes = None if frame is None else [(n.text, tuple(n.extents)) for n in frame.find_all("label")]
        same = boxes is not None and previous and boxes == previous[-1]
        previous.append(boxes)
        return frame if same else None
    return wait_for(settled, what="the labels laid out")


# --- cancel and app-ready.json: what counts as there -------------------------------------------

@pytest.mark.parametrize("name", [session_files.CANCEL, session_files.APP_READY])
@pytest.mark.parametrize("kind", ["directory", "dangling-link"])
def test_marker_counts_when_its_name_resolves_to_something(shown, session_dir, tmp_path, name, kind):
    if kind == "dangling-link":
        target = tmp_path / "target-made-later"
        place(session_dir, name, lambda path: path.symlink_to(target))
        observe(1.5)  # six polls with the link in place
        assert not shown.exited(), "a dangling %s link counted as the file: %s" % (name, shown.output_text())
        assert texts.TITLE_DONE not in shown.frame().label_texts()
        # Still polling: the link counts once its target appears.
        target.mkdir()
    else:
        place(session_dir, name, os.mkdir)
    appeared = time.monotonic()

    assert shown.wait_exit(EVENT_TIMEOUT) == 0, shown.output_text()
    seen = [text for _, text in shown.texts_seen()]
    finished = session_dir / session_files.FINISHED
    if name == session_files.CANCEL:
        assert time.monotonic() - appeared < 5, "cancel took %.1f s" % (time.monotonic() - appeared)
        assert texts.TITLE_DONE not in seen and not finished.exists()
    else:
        assert texts.TITLE_DONE in seen and finished.is_file()


# --- install-failed.json that is not a usable report ---------------------------------------------

NESTED_MESSAGE = "嵌套很深的报告"
DEPTH = 100_000
LONG_MESSAGE = ("安装程序无法写入文件，" * 1000)[:10_000]

FAILURE_REPORTS = [
    pytest.param(os.mkfifo, texts.DETAIL_FAILED_FALLBACK, id="fifo"),
    pytest.param(lambda path: path.symlink_to("/dev/zero"), texts.DETAIL_FAILED_FALLBACK, id="link-to-dev-zero"),
    pytest.param(os.mkdir, texts.DETAIL_FAILED_FALLBACK, id="directory"),
    pytest.param(contents(b""), texts.DETAIL_FAILED_FALLBACK, id="empty"),
    pytest.param(sparse(100 << 20), texts.DETAIL_FAILED_FALLBACK, id="100-MB-sparse"),
    pytest.param(contents(b'{"message": "\xff\xfe \xc3\x28"}'), texts.DETAIL_FAILED_FALLBACK, id="invalid-utf-8"),
    pytest.param(contents(b"\xef\xbb\xbf" + json.dumps({"message": "带 BOM 的报告"}, ensure_ascii=False).encode()),
                 "带 BOM 的报告", id="utf-8-bom"),
    pytest.param(contents(b'{"deep": ' + b"[" * DEPTH + b"]" * DEPTH
                          + b', "message": "' + NESTED_MESSAGE.encode() + b'"}'),
                 NESTED_MESSAGE, id="nested-100000-deep"),
    pytest.param(contents(json.dumps({"message": "<b>x</b> &amp;"}).encode()), "<b>x</b> &amp;", id="markup"),
    pytest.param(contents(json.dumps({"message": LONG_MESSAGE}, ensure_ascii=False).encode()),
                 LONG_MESSAGE, id="10000-characters"),
    # The label once took its text as a C string, which ends at the NUL.
    pytest.param(contents(json.dumps({"message": "磁盘已满\u0000 (E042 …)"}, ensure_ascii=False).encode()),
                 "磁盘已满\ufffd (E042 …)", id="NUL-inside"),
    pytest.param(contents(json.dumps({"message": "\u001b[31mE042\u001b[0m\u0085"}).encode()),
                 "\ufffd[31mE042\ufffd[0m\u0085", id="terminal-colours"),
    pytest.param(contents(json.dumps({"message": "\u0000"}).encode()), texts.DETAIL_FAILED_FALLBACK, id="NUL-alone"),
    pytest.param(contents(json.dumps({"message": " \u0007\u200b\ufeff\n"}).encode()), texts.DETAIL_FAILED_FALLBACK,
                 id="nothing-visible"),
]


@pytest.mark.parametrize("make, detail", FAILURE_REPORTS)
def test_failure_report_shows_its_message_or_the_fixed_text_and_the_window_stays_live(
        shown, session_dir, make, detail):
    line_height = settled_frame(shown).find_all("label")[1].extents[3]  # the detail, one line at the start

    place(session_dir, session_files.INSTALL_FAILED, make)
    shown.wait_for_frame(steps.failure_shown, "the failure with its buttons")
    frame = settled_frame(shown)
    assert frame.label_texts() == [texts.TITLE_FAILED, detail, texts.FOOTER_FAILED]

    box = frame.find_all("label")[1].extents
    progress = frame.find("progress bar").extents
    assert box[3] <= 2 * line_height + 2, "detail %d px high, a line is %d px" % (box[3], line_height)
    assert box[1] + box[3] <= progress[1], "detail %r runs into the progress bar %r" % (box, progress)
    if len(detail) > 100:
        assert box[3] > line_height, "a long detail on one line: %r" % (box,)

    steps.reports_success(shown, session_dir)


WINDOW_WIDTH, WINDOW_HEIGHT = 430, 260
HUGE_MESSAGE = "磁盘已满，" * 65_000  # 975,000 bytes as UTF-8: the largest kind of report that is read


def inside_the_window(box):
    x, y, width, height = box
    return 0 <= x and 0 <= y and x + width <= WINDOW_WIDTH and y + height <= WINDOW_HEIGHT


@pytest.mark.parametrize("message", [
    pytest.param("第一行\n第二行\n第三行\n第四行", id="four-LF-lines"),
    pytest.param("第一行\r\n第二行\r\n第三行\r\n第四行", id="four-CRLF-lines"),
    pytest.param("cp: error writing '/opt/kestrova/lib/core.so': No space left on device\r\n" * 6,
                 id="six-CRLF-lines-of-tool-output"),
    pytest.param("\n" * 10_000 + "磁盘已满 (E042)", id="10000-leading-newlines"),
    pytest.param("安装程序无法写入文件，" * 12 + "\nE042", id="wrapping-paragraph-then-a-code"),
    pytest.param("a\u2028b\u000bc\u000cd\u0085e\u2029f", id="other-line-breaks"),
    pytest.param(HUGE_MESSAGE, id="975-KB-on-one-line"),
])
def test_detail_keeps_two_lines_whatever_the_message_holds_and_the_buttons_stay_in_the_window(
        shown, session_dir, tmp_path, message):
    line_height = settled_frame(shown).find_all("label")[1].extents[3]  # the detail, one line at the start

    place(session_dir, session_files.INSTALL_FAILED,
          contents(json.dumps({"message": message}, ensure_ascii=False).encode()))
    shown.wait_for_frame(steps.failure_shown, "the failure with its buttons")
    frame = settled_frame(shown)
    detail = frame.find_all("label")[1]
    assert detail.text == message, "the accessible text is not the whole message"
    assert detail.extents[3] <= 2 * line_height + 2, "detail %r, a line is %d px" % (detail.extents, line_height)
    progress = frame.find("progress bar").extents
    assert detail.extents[1] + detail.extents[3] <= progress[1], "detail %r runs into the bar %r" % (
        detail.extents, progress)
    for node in [detail, frame.find("progress bar"), *frame.find_all("label"), *frame.find_all(roles.PUSH_BUTTON)]:
        assert inside_the_window(node.extents), "%s %r is not inside the window" % (node, node.extents)
    # Nothing of the text is drawn beside its box (Pango once let a line of a huge text run on).
    x, y, width, height = detail.extents
    image = screenshots.capture(shown.desktop, shown.window, tmp_path / "failure.png")
    beside = [image.crop(0, y, x, height), image.crop(x + width, y, WINDOW_WIDTH - x - width, height)]
    assert [part.ink(contrast=64) for part in beside] == [0, 0], "text drawn beside the detail's box %r" % (
        detail.extents,)
    assert detail.description, "a cut detail shows its text on hover"

    steps.reports_success(shown, session_dir)


def tooltip_windows(presenter):
    return [window for window in x11.visible_windows(presenter.desktop, presenter.pid) if window != presenter.window
            and "_NET_WM_WINDOW_TYPE_TOOLTIP" in x11.atoms(presenter.desktop, window, "_NET_WM_WINDOW_TYPE")]


def hover(presenter, box):
    x, y, _, _ = x11.geometry(presenter.desktop, presenter.window)
    centre_x, centre_y = x + box[0] + box[2] // 2, y + box[1] + box[3] // 2
    # GTK starts its tooltip timeout on motion inside the window, not on the pointer's arrival.
    presenter.desktop.run(["xdotool", "mousemove", str(centre_x - 2), str(centre_y)])
    presenter.desktop.run(["xdotool", "mousemove", str(centre_x), str(centre_y)])


CUT_MESSAGE = ("磁盘空间不足，安装已停止。请释放至少 2 GB 空间后重新打开 kestrova，安装程序会从中断处继续。"
               "错误代码：E042（写入 /opt/kestrova/lib/libkestrova-core.so 时失败）")


@pytest.mark.parametrize("message, tooltip", [
    pytest.param("磁盘空间不足，安装已停止。", None, id="one-line"),
    pytest.param("第一行\n第二行", None, id="two-lines"),
    pytest.param(CUT_MESSAGE, "same", id="wrapped-past-two-lines"),
    pytest.param("error: copy failed\r\n" * 4, "error: copy failed\nerror: copy failed\nerror: copy failed\n"
                 "error: copy failed", id="four-CRLF-lines"),
    pytest.param("\n" * 10_000 + "磁盘已满 (E042)", "磁盘已满 (E042)", id="10000-leading-newlines"),
])
def test_a_cut_detail_shows_its_text_as_a_tooltip(shown, session_dir, message, tooltip):
    tooltip = message if tooltip == "same" else tooltip
    place(session_dir, session_files.INSTALL_FAILED,
          contents(json.dumps({"message": message}, ensure_ascii=False).encode()))
    shown.wait_for_frame(steps.failure_shown, "the failure with its buttons")
    detail = settled_frame(shown).find_all("label")[1]
    assert detail.text == message
    # GTK gives a widget's tooltip as its accessible description.
    assert detail.description == (tooltip or ""), "tooltip %r" % detail.description

    hover(shown, detail.extents)
    if tooltip is None:
        observe(1.5)  # GTK's tooltip delay is 0.5 s
        assert tooltip_windows(shown) == []
    else:
        wait_for(lambda: tooltip_windows(shown), what="the tooltip window")


def pointer(desktop):
    """Where the pointer is on the screen."""
    found = dict(line.split("=", 1) for line in
                 desktop.run(["xdotool", "getmouselocation", "--shell"]).stdout.decode().split())
    return int(found["X"]), int(found["Y"])


def on_screen(presenter, box):
    x, y, _, _ = x11.geometry(presenter.desktop, presenter.window)
    return (x + box[0], y + box[1], box[2], box[3])


def holds(box, point):
    return box[0] <= point[0] < box[0] + box[2] and box[1] <= point[1] < box[1] + box[3]


def overlaps(one, other):
    return (one[0] < other[0] + other[2] and other[0] < one[0] + one[2]
            and one[1] < other[1] + other[3] and other[1] < one[1] + one[3])


def test_a_cut_detail_waits_for_the_pointer_to_move_and_its_tooltip_leaves_the_bar_and_buttons_clear(
        shown, session_dir):
    # Xvfb leaves the pointer at the screen's centre, over the centred window: after the failure
    # it rests on the detail, which the pointer has not moved onto.
    # A tooltip of four lines: GTK put it under the pointer, over the bar and both buttons.
    place(session_dir, session_files.INSTALL_FAILED, contents(json.dumps(
        {"message": CUT_MESSAGE + "\n" + CUT_MESSAGE}, ensure_ascii=False).encode()))
    shown.wait_for_frame(steps.failure_shown, "the failure with its buttons")
    frame = settled_frame(shown)
    detail = on_screen(shown, frame.find_all("label")[1].extents)
    assert holds(detail, pointer(shown.desktop)), "the pointer %r is not on the detail %r" % (
        pointer(shown.desktop), detail)
    observe(1.5)  # three times GTK's tooltip delay
    assert tooltip_windows(shown) == [], "a tooltip came up with the text, the pointer still"

    hover(shown, frame.find_all("label")[1].extents)
    tooltip = wait_for(lambda: tooltip_windows(shown), what="the tooltip window")[0]
    box = x11.geometry(shown.desktop, tooltip)
    covered = [node.name or node.role for node in [frame.find("progress bar"), *frame.find_all(roles.PUSH_BUTTON)]
               if overlaps(box, on_screen(shown, node.extents))]
    assert not covered, "the tooltip %r covers %r" % (box, covered)
    assert not overlaps(box, detail), "the tooltip %r covers the detail %r it stands for" % (box, detail)


# --- text from the command line and from file names ------------------------------------------------

@pytest.mark.parametrize("source, target", [
    pytest.param(b"\xb0\xe6\xb1\xbe1.2.0", b"1.3.0\xc0", id="GBK"),
    pytest.param(b"1.2.0", b"1.3.0\x1b[31m\x7f", id="controls"),
    pytest.param(b"1.2.0", b"1.3.0\n\n\n\n\nbeta", id="line-breaks"),
])
def test_versions_that_are_not_utf8_are_shown_with_replacement_characters(launch, session_dir, source, target):
    # With an accessibility client listening, GBK bytes in a version once aborted the presenter
    # (libdbus asserts on invalid UTF-8) before it wrote presenter-ready.
    presenter = launch(source_version=os.fsdecode(source), target_version=os.fsdecode(target))
    presenter.wait_for_window()
    wait_for((session_dir / session_files.READY).is_file, what="presenter-ready")
    shown_source, shown_target = (version.decode("utf-8", "replace").replace("\x1b", "\ufffd").replace("\x7f", "\ufffd")
                                  for version in (source, target))
    presenter.wait_for_labels(texts.footer_with_versions(shown_source, shown_target))
    frame = settled_frame(presenter)
    title, _, footer = frame.find_all("label")
    assert footer.extents[3] <= title.extents[3], "the footer %r is more than one line" % (footer.extents,)
    assert inside_the_window(footer.extents), footer.extents
    place(session_dir, session_files.APP_READY, contents(SUCCESS_REPORT))
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    presenter.first_seen(texts.footer_updated_to(shown_target))
    assert "UTF-8" not in presenter.output_text(), presenter.output_text()


@pytest.mark.parametrize("filename_encoding, shown_name", [
    pytest.param(None, "\ufffd\u6c7e.app", id="utf-8-file-names"),
    pytest.param("GB18030", "版本.app", id="GB18030-file-names"),
])
def test_reopen_error_names_an_app_with_a_gbk_path_in_the_desktops_display_form(
        desktop, launch, session_dir, tmp_path, filename_encoding, shown_name):
    record = tmp_path / "app-started"
    made = recording_apps.make_app(tmp_path / "apps", "bundle", record)
    app = made.rename(made.with_name(os.fsdecode(b"\xb0\xe6\xb1\xbe.app")))  # 版本.app in GBK
    (app / "Contents" / "MacOS" / "kestrova").chmod(0o644)
    env = None if filename_encoding is None else dict(desktop.env, G_FILENAME_ENCODING=filename_encoding)
    presenter = launch(app_path=app, env=env)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.REOPEN_BUTTON)
    frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED)
    detail = frame.label_texts()[1]
    assert "“%s”" % shown_name in detail and "不可执行" in detail, detail
    assert not presenter.exited()


# --- the session dir itself ----------------------------------------------------------------------

def test_missing_session_dir_is_made_with_its_parents(launch, tmp_path):
    session = tmp_path / "not" / "yet" / "session"
    launch(session_dir=session)
    ready = session / session_files.READY
    wait_for(ready.is_file, STARTUP_TIMEOUT, what="presenter-ready in the created dir")
    assert len(ready.read_bytes()) == 20


def test_regular_file_as_session_dir_gets_no_marker_and_the_texts_follow_the_time(launch, tmp_path):
    session = tmp_path / "session-is-a-file"
    session.write_text("not a dir\n")
    launched = time.monotonic()
    presenter = launch(session_dir=session)
    presenter.wait_for_window()

    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    assert presenter.first_seen(texts.DETAIL_INSTALLING) - launched >= 1.2
    assert session.read_text() == "not a dir\n"
    beside = {p.name for p in tmp_path.iterdir()} - {"session-is-a-file", "kestrova.AppDir", "desktop", "session"}
    assert not beside, "written beside it: %r" % beside
    assert not presenter.exited()


def test_link_to_a_dir_as_session_dir_puts_the_markers_in_the_target(launch, tmp_path):
    target = tmp_path / "real-session"
    target.mkdir()
    link = tmp_path / "session-link"
    link.symlink_to(target)
    presenter = launch(session_dir=link)
    presenter.wait_for_window()

    wait_for((target / session_files.READY).is_file, what="presenter-ready in the link's target")
    steps.reports_success(presenter, target)
    assert link.is_symlink() and sorted(p.name for p in target.iterdir()) == sorted(
        [session_files.READY, session_files.APP_READY, session_files.FINISHED])


def test_session_dir_removed_while_running_then_made_again(shown, session_dir):
    wait_for((session_dir / session_files.READY).is_file, what="presenter-ready")
    shutil.rmtree(session_dir)
    observe(1.0)  # four polls without the dir
    assert not shown.exited(), shown.output_text()
    assert texts.TITLE_UPDATING in shown.frame().label_texts()

    session_dir.mkdir()
    steps.reports_success(shown, session_dir)


# --- the reopen button ---------------------------------------------------------------------------

HOSTILE_NAME = "kestrova 'it''s' \"new\" $(touch x) `touch x` ;touch x"


def make_hostile_app(root, layout, record):
    """An app whose path holds spaces, quotes and shell substitutions, in the given layout."""
    directory = root / HOSTILE_NAME
    app = recording_apps.make_app(directory, layout, record)
    if layout == "executable":
        app = app.rename(directory / (HOSTILE_NAME + " app"))
    return app


def x_files(*directories):
    return [path for directory in directories for path in Path(directory).rglob("x")]


@pytest.mark.parametrize("layout", ["executable", "appdir", "bundle"])
def test_reopen_of_an_app_with_a_hostile_path_starts_only_that_app(launch, session_dir, tmp_path, layout):
    record = tmp_path / "app-started"
    app = make_hostile_app(tmp_path / "apps", layout, record)
    presenter = launch(app_path=app)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    running_before = set(processes.tagged_processes(presenter.desktop.token))

    presenter.click(texts.REOPEN_BUTTON)
    app_pid, app_arguments = wait_for(lambda: recording_apps.read_record(record), what="the app to start")
    assert app_arguments == [], "the app was given %r" % app_arguments
    assert presenter.zombie_children() == [], "the presenter left unreaped children"
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
    started = set(processes.tagged_processes(presenter.desktop.token)) - running_before
    assert started == {app_pid}, "started besides the app: %r" % [
        Path("/proc/%d/cmdline" % pid).read_bytes() for pid in started - {app_pid}]

    assert processes.is_running(app_pid), "the app did not outlive the presenter (state %r)" % (
        processes.process_state(app_pid),)
    app_cwd = Path("/proc/%d/cwd" % app_pid).resolve()
    assert x_files(tmp_path) == [], "a shell ran the path's substitutions"
    for directory in {Path.cwd(), app_cwd, Path.home()}:
        assert not (directory / "x").exists(), "a shell ran the path's substitutions in %s" % directory


def test_reopen_of_a_bundle_whose_program_is_not_executable_says_so(launch, session_dir, tmp_path):
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", "bundle", record)
    (app / "Contents" / "MacOS" / "kestrova").chmod(0o644)
    presenter = launch(app_path=app)
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    presenter.click(texts.REOPEN_BUTTON)
    frame = presenter.wait_for_labels(texts.TITLE_REOPEN_FAILED)
    detail = frame.label_texts()[1]
    assert "kestrova.app" in detail and "不可执行" in detail, "no error naming the app and why: %r" % detail
    assert steps.buttons_showing(frame)
    observe(1.0)  # the time a started app would need to record itself
    assert recording_apps.read_record(record) is None
    assert not presenter.exited()


def counting_app(root, starts):
    """An AppDir that appends its pid to starts at each start, then keeps running."""
    app = root / "kestrova.AppDir"
    app.mkdir(parents=True)
    run = app / "AppRun"
    run.write_text("#!/bin/sh\necho \"$$\" >> '%s'\nexec sleep 600\n" % starts)
    run.chmod(0o755)
    return app


def test_fifty_reopen_presses_in_a_row_end_in_one_clean_exit(launch, session_dir, tmp_path):
    starts = tmp_path / "starts"
    presenter = launch(app_path=counting_app(tmp_path / "apps", starts))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)

    pressed = 0
    for _ in range(50):
        try:
            presenter.click(texts.REOPEN_BUTTON)
        except RuntimeError:
            break  # the button went with the window: the presenter is finishing
        pressed += 1
    assert presenter.wait_exit(EVENT_TIMEOUT) == 0, "after %d presses: %s" % (pressed, presenter.output_text())

    started = [int(line) for line in wait_for(lambda: starts.exists() and starts.read_text().split(),
                                              what="the app to start")]
    assert 1 <= len(started) <= pressed
    assert all(processes.is_running(pid) for pid in started), \
        [(pid, processes.process_state(pid)) for pid in started]
    assert "CRITICAL" not in presenter.output_text(), presenter.output_text()


# --- standard streams the installer closed ---------------------------------------------------------

def test_closed_standard_streams_are_held_by_dev_null_and_nothing_else_takes_them(desktop, binary, session_dir,
                                                                                 app_path):
    # A closed descriptor 2 would be the number the next open file gets: the markers' temporary
    # files, the X connection, and with it what the toolkit writes to standard error.
    presenter = desktop.spawn(["sh", "-c", 'exec "$@" <&- >&- 2>&-', "sh", binary,
                               *arguments(session_dir, app_path)])
    wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY) or presenter.poll() is not None,
             STARTUP_TIMEOUT, what=session_files.READY)
    assert presenter.poll() is None, "the presenter ended with status %s" % presenter.returncode
    assert [os.readlink("/proc/%d/fd/%d" % (presenter.pid, fd)) for fd in (0, 1, 2)] == ["/dev/null"] * 3

    place(session_dir, session_files.APP_READY, contents(SUCCESS_REPORT))
    assert processes.wait_exit(presenter, EVENT_TIMEOUT) == 0
    assert session_files.marker_is_valid(session_dir / session_files.FINISHED)

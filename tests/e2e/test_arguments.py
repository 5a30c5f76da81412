"""Bad command lines: the exact usage error, status 2, and no display connection."""
import errno
import os
import random
import socket
import subprocess

import pytest

import texts

SESSION, APP, LOGS = "<session>", "<app>", "<logs>"

BAD_COMMAND_LINES = [
    pytest.param([], id="no-arguments"),
    pytest.param(["--app-path", APP], id="no-session-dir"),
    pytest.param(["--session-dir", SESSION], id="no-app-path"),
    pytest.param(["--session-dir", "", "--app-path", APP], id="empty-session-dir"),
    pytest.param(["--session-dir", SESSION, "--app-path", ""], id="empty-app-path"),
    pytest.param(["--session-dir", "   ", "--app-path", APP], id="blank-session-dir"),
    pytest.param(["--session-dir", SESSION, "--app-path", " \t "], id="blank-app-path"),
    pytest.param(["--session-dir", SESSION, "--app-path"], id="app-path-without-value"),
    # Options are word pairs: the value of --session-dir is the word "--app-path".
    pytest.param(["--session-dir", "--app-path", APP], id="option-eaten-as-value"),
    pytest.param(["--sessiondir", SESSION, "--app-path", APP], id="misspelt-option-ignored"),
    pytest.param(["--log-path", LOGS, "--source-version", "1.2.0", "--target-version", "1.3.0"],
                 id="only-optional-options"),
]


@pytest.fixture
def watched_display():
    """A DISPLAY whose socket nobody serves but this test: any connection attempt is seen."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    for _ in range(100):
        number = random.randrange(3000, 30000)
        try:
            # The abstract socket is the first address libxcb tries for ":N".
            listener.bind("\0/tmp/.X11-unix/X%d" % number)
            break
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                raise
    else:
        pytest.fail("no free display number")
    listener.listen(8)
    listener.setblocking(False)
    yield ":%d" % number, listener
    listener.close()


def connection_attempted(listener):
    try:
        connection, _ = listener.accept()
    except BlockingIOError:
        return False
    connection.close()
    return True


@pytest.mark.parametrize("words", BAD_COMMAND_LINES)
def test_bad_command_line_prints_usage_error_and_exits_2(binary, tmp_path, watched_display, words):
    places = {SESSION: tmp_path / "session", APP: tmp_path / "app", LOGS: tmp_path / "logs"}
    for place in places.values():
        place.mkdir()
    argv = [str(places[word]) if word in places else word for word in words]
    session = places[SESSION]
    display, listener = watched_display
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, GDK_BACKEND="x11", LANG="C.UTF-8")

    result = subprocess.run([str(binary), *argv], env=env, capture_output=True, timeout=30)

    assert result.stderr == texts.USAGE_ERROR
    assert len(result.stderr) == 37
    assert result.returncode == 2
    assert not connection_attempted(listener), "the program connected to the X display"
    assert list(session.iterdir()) == []


def closed(argv):
    # The shell closes the descriptor and then becomes the program.
    return ["sh", "-c", 'exec "$@" 2>&-', "sh", *argv], None


def pipe_without_reader(argv):
    reader, writer = os.pipe()
    os.close(reader)
    return argv, writer


def full_device(argv):
    return argv, os.open("/dev/full", os.O_WRONLY)


@pytest.mark.parametrize("standard_error", [closed, pipe_without_reader, full_device],
                         ids=["closed", "pipe-without-reader", "dev-full"])
def test_bad_command_line_exits_2_whatever_standard_error_is(binary, standard_error):
    # Without SIGPIPE handled, the usage line written to a pipe nobody reads ended the process by
    # the signal (status -13 here) instead of with status 2.
    argv, descriptor = standard_error([str(binary), "--session-dir", "/nonexistent"])
    try:
        result = subprocess.run(argv, stderr=descriptor, stdout=subprocess.DEVNULL, timeout=30)
    finally:
        if descriptor is not None:
            os.close(descriptor)
    assert result.returncode == 2

"""A session bus or an accessibility bus that takes connections and never answers, answers in
another dialect or too slowly, or would be started for the presenter: the window shows all the
same, within the buses' one bound, the installer's files work as ever, and nothing the start set
going is left running."""
import os
import shlex
import signal
import subprocess
import time
from contextlib import ExitStack, contextmanager

import pytest

from harness import fake_buses, processes, recording_apps, roles, session_files, x11
from harness.desktop import read_line
from harness.fake_buses import FakeBus
from harness.presenter import Presenter, arguments
from harness.silent_display import SilentSocket
from harness.waiting import EVENT_TIMEOUT, STARTUP_TIMEOUT, wait_for

import steps
import texts

# How long the buses together may hold the start, as the presenter bounds them.
BUS_BOUND = 5.0
# What a start with working buses takes, on a loaded machine, at most.
START_ALLOWANCE = 3.0


def _remove_bus_address_from_display(desktop):
    # The accessibility bus's launcher leaves its address on the root window; without it the
    # bridge asks the session bus.
    desktop.run(["xprop", "-root", "-remove", "AT_SPI_BUS"])


def _accessibility_processes(desktop, word):
    found = []
    for pid in processes.tagged_processes(desktop.token):
        try:
            command = (open("/proc/%d/cmdline" % pid, "rb").read()).replace(b"\0", b" ")
        except OSError:
            continue
        if word in command:
            found.append(pid)
    return found


@contextmanager
def _stopped(pids):
    """The processes stopped (SIGSTOP) while the block runs: they hold their sockets and answer nothing."""
    assert pids, "nothing to stop"
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass


def silent_session_bus(desktop, stack, tmp_path, env):
    env["DBUS_SESSION_BUS_ADDRESS"] = stack.enter_context(SilentSocket(tmp_path / "silent-session-bus")).address
    _remove_bus_address_from_display(desktop)


def silent_session_bus_beside_the_display_address(desktop, stack, tmp_path, env):
    env["DBUS_SESSION_BUS_ADDRESS"] = stack.enter_context(SilentSocket(tmp_path / "silent-session-bus")).address


def stopped_accessibility_bus(desktop, stack, tmp_path, env):
    stack.enter_context(_stopped(_accessibility_processes(desktop, b"accessibility.conf")))


def stopped_accessibility_bus_launcher(desktop, stack, tmp_path, env):
    _remove_bus_address_from_display(desktop)
    stack.enter_context(_stopped(_accessibility_processes(desktop, b"at-spi-bus-launcher")))


def silent_accessibility_bus_address(desktop, stack, tmp_path, env):
    env["AT_SPI_BUS_ADDRESS"] = stack.enter_context(SilentSocket(tmp_path / "silent-a11y-bus")).address


# (the fault, whether assistive technologies can still read the window)
BUS_FAULTS = [
    (silent_session_bus, False),
    (silent_session_bus_beside_the_display_address, True),
    (stopped_accessibility_bus, False),
    (stopped_accessibility_bus_launcher, False),
    (silent_accessibility_bus_address, False),
]


@pytest.mark.parametrize("fault, readable", BUS_FAULTS, ids=[fault.__name__ for fault, _ in BUS_FAULTS])
def test_a_bus_that_never_answers_holds_the_start_no_longer_than_its_bound(desktop, binary, session_dir, app_path,
                                                                          tmp_path, fault, readable):
    with ExitStack() as stack:
        env = dict(desktop.env)
        fault(desktop, stack, tmp_path, env)
        running_before = set(processes.tagged_processes(desktop.token))
        started = time.monotonic()
        presenter = Presenter(desktop, binary, arguments(session_dir, app_path, source_version="1.2.0",
                                                         target_version="1.3.0"), env=env)
        wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY) or presenter.exited(),
                 STARTUP_TIMEOUT, what=session_files.READY)
        ready = time.monotonic() - started
        assert not presenter.exited(), presenter.output_text()
        assert ready < BUS_BOUND + START_ALLOWANCE, "presenter-ready %.1f s after the start" % ready
        assert len(x11.visible_windows(desktop, presenter.pid)) == 1, "no window"
        if readable:
            frame = presenter.wait_for_labels(texts.TITLE_UPDATING)
            assert frame.find_all(roles.PUSH_BUTTON)

        session_files.write_atomically(session_dir / session_files.CANCEL, "")
        cancelled = time.monotonic()
        assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
        assert time.monotonic() - cancelled < 2.0, "cancel took %.1f s" % (time.monotonic() - cancelled)
        left = set(processes.tagged_processes(desktop.token)) - running_before
        assert not left, "left running: %s" % [_command_line(pid) for pid in sorted(left)]
        print("%s: presenter-ready after %.2f s" % (fault.__name__, ready))


def another_protocol(desktop, stack):
    return stack.enter_context(FakeBus(fake_buses.another_protocol, desktop.runtime / "ssh")).address


def garbage_after_the_login(desktop, stack):
    return stack.enter_context(FakeBus(fake_buses.garbage_after_the_login, desktop.runtime / "garbage")).address


def huge_body_after_the_login(desktop, stack):
    return stack.enter_context(FakeBus(fake_buses.huge_body_after_the_login, desktop.runtime / "huge")).address


def one_byte_every_tenth_of_a_second(desktop, stack):
    return stack.enter_context(FakeBus(fake_buses.one_byte_every_tenth_of_a_second, desktop.runtime / "slow")).address


def silent_tcp_listener(desktop, stack):
    return stack.enter_context(FakeBus(None)).address


def stopped_bus_daemon_on_tcp(desktop, stack):
    config = desktop.root / "tcp-bus.conf"
    config.write_text(fake_buses.TCP_BUS_CONFIG)
    daemon = desktop.spawn(["dbus-daemon", "--config-file=%s" % config, "--nofork", "--nopidfile",
                            "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = read_line(daemon.stdout.fileno(), STARTUP_TIMEOUT, "dbus-daemon")
    stack.enter_context(_stopped([daemon.pid]))
    return address


def program_to_run(desktop, stack):
    return "unixexec:path=/bin/sleep,argv1=1000"


def autolaunch(desktop, stack):
    return "autolaunch:"


def autolaunch_after_a_bus_that_is_gone(desktop, stack):
    return "unix:path=%s;autolaunch:" % (desktop.runtime / "gone")


def as_the_session_bus(desktop, env, address):
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    _remove_bus_address_from_display(desktop)


def as_the_accessibility_bus(desktop, env, address):
    env["AT_SPI_BUS_ADDRESS"] = address


BAD_BUSES = [another_protocol, garbage_after_the_login, huge_body_after_the_login, one_byte_every_tenth_of_a_second,
             silent_tcp_listener, stopped_bus_daemon_on_tcp, program_to_run, autolaunch,
             autolaunch_after_a_bus_that_is_gone]


@pytest.mark.parametrize("place", [as_the_session_bus, as_the_accessibility_bus], ids=lambda place: place.__name__)
@pytest.mark.parametrize("bus", BAD_BUSES, ids=lambda bus: bus.__name__)
def test_a_bus_that_is_no_working_bus_holds_the_start_no_longer_than_the_bound_and_leaves_nothing(
        desktop, binary, session_dir, app_path, bus, place):
    with ExitStack() as stack:
        env = dict(desktop.env)
        place(desktop, env, bus(desktop, stack))
        running_before = set(processes.tagged_processes(desktop.token))
        started = time.monotonic()
        presenter = Presenter(desktop, binary, arguments(session_dir, app_path), env=env)
        wait_for(lambda: session_files.marker_is_valid(session_dir / session_files.READY) or presenter.exited(),
                 STARTUP_TIMEOUT, what=session_files.READY)
        ready = time.monotonic() - started
        assert not presenter.exited(), presenter.output_text()
        assert ready < BUS_BOUND + START_ALLOWANCE, "presenter-ready %.1f s after the start" % ready
        assert len(x11.visible_windows(desktop, presenter.pid)) == 1, "no window"

        session_files.write_atomically(session_dir / session_files.CANCEL, "")
        cancelled = time.monotonic()
        assert presenter.wait_exit(EVENT_TIMEOUT) == 0, presenter.output_text()
        assert time.monotonic() - cancelled < 2.0, "cancel took %.1f s" % (time.monotonic() - cancelled)
        left = set(processes.tagged_processes(desktop.token)) - running_before
        assert not left, "left running: %s" % [_command_line(pid) for pid in sorted(left)]
        print("%s %s: presenter-ready after %.2f s" % (bus.__name__, place.__name__, ready))


def _command_line(pid):
    try:
        return open("/proc/%d/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return str(pid)


def test_bad_arguments_are_answered_at_once_whatever_the_session_bus(desktop, binary, tmp_path):
    with SilentSocket(tmp_path / "silent-session-bus") as silent:
        env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS=silent.address)
        started = time.monotonic()
        run = subprocess.run([str(binary), "--session-dir", str(tmp_path)], env=env, capture_output=True,
                             timeout=STARTUP_TIMEOUT)
        took = time.monotonic() - started
    assert (run.returncode, run.stderr) == (2, b"Missing --session-dir or --app-path.\n")
    assert took < BUS_BOUND / 2, "bad arguments answered %.1f s after the start" % took


def test_a_program_started_beside_a_silent_session_bus_gets_the_address_as_given(desktop, binary, session_dir,
                                                                                  tmp_path):
    record = tmp_path / "app-started"
    script = ("#!/bin/sh\nprintf '%%s\\n' \"$$\" \"${DBUS_SESSION_BUS_ADDRESS-unset}\" > %(tmp)s && mv %(tmp)s %(record)s\n"
              "exec sleep 600\n" % {"tmp": shlex.quote(str(record) + ".tmp"), "record": shlex.quote(str(record))})
    app = recording_apps.make_app(tmp_path / "apps", "executable", record, script=script)
    with SilentSocket(tmp_path / "silent-session-bus") as silent:
        # The accessibility bus's address stays on the root window, so the button can be pressed.
        presenter = Presenter(desktop, binary, arguments(session_dir, app), env=dict(
            desktop.env, DBUS_SESSION_BUS_ADDRESS=silent.address))
        presenter.wait_for_window()
        steps.fail_installation(presenter, session_dir)
        presenter.click(texts.REOPEN_BUTTON)
        _, (address,) = wait_for(lambda: recording_apps.read_record(record), what="the app to start")
    assert address == silent.address

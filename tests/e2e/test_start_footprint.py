"""What a start costs the rest of the desktop: no service started on the session bus, and the
variables that are the presenter's own only while GTK starts are gone again for what it launches."""
from harness import recording_apps, session_files
from harness.waiting import wait_for

import steps
import texts

# The gvfs daemons: GIO's default file system starts them on a session where they are not running.
FILE_SYSTEM_DAEMON = "org.gtk.vfs.Daemon"


def bus_names(desktop, method):
    output = desktop.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus." + method]).stdout.decode()
    return {line.split('"')[1] for line in output.splitlines() if line.strip().startswith('string "')}


def test_a_start_activates_no_service_on_the_session_bus(launch, desktop, session_dir):
    # The desktop runs its accessibility bus already, as a desktop session does; nothing else.
    offered = bus_names(desktop, "ListActivatableNames")
    assert FILE_SYSTEM_DAEMON in offered, "this bus offers no gvfs: install gvfs-daemons, or the test proves nothing"
    before = bus_names(desktop, "ListNames")
    assert FILE_SYSTEM_DAEMON not in before

    presenter = launch()
    presenter.wait_for_window()
    presenter.wait_for_labels(texts.DETAIL_INSTALLING)
    (session_dir / session_files.CANCEL).touch()
    assert presenter.wait_exit(15) == 0, presenter.output_text()

    activated = (bus_names(desktop, "ListNames") - before) & offered
    assert activated == set(), "the presenter's start activated %s" % sorted(activated)


def test_a_launched_app_inherits_the_environment_as_the_presenter_found_it(launch, desktop, session_dir, tmp_path):
    record = tmp_path / "app-started"
    app = recording_apps.make_app(tmp_path / "apps", "executable", record)
    presenter = launch(app_path=app, env=dict(desktop.env, GIO_USE_VFS="local"))
    presenter.wait_for_window()
    steps.fail_installation(presenter, session_dir)
    presenter.click(texts.REOPEN_BUTTON)
    app_pid, _ = wait_for(lambda: recording_apps.read_record(record), what="the app to start")

    with open("/proc/%d/environ" % app_pid, "rb") as handle:
        variables = dict(entry.split(b"=", 1) for entry in handle.read().split(b"\0") if b"=" in entry)
    # A value the caller gave is kept; one the presenter set for itself is not passed on.
    assert variables.get(b"GIO_USE_VFS") == b"local"
    assert b"GDK_GL" not in variables
    presenter.wait_exit(15)

"""Stand-ins for the updated application, in each layout the presenter can reopen.

Each one records its process id and arguments in a file when started, then keeps running, so a
test can tell that it was started and that it outlived the presenter.
"""
import os
import shlex
from pathlib import Path

LAYOUTS = ("appdir", "bundle", "desktop-entry", "executable")


def _recording_script(record):
    # exec keeps the recorded pid: the process that stays alive is the one that was started.
    return ("#!/bin/sh\n"
            "printf '%%s\\n' \"$$\" \"$@\" > %(tmp)s && mv %(tmp)s %(record)s\n"
            "exec sleep 600\n") % {"tmp": shlex.quote(str(record) + ".tmp"), "record": shlex.quote(str(record))}


def _write_executable(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(content)
    path.chmod(0o755)


def make_app(directory, layout, record, script=None):
    """Creates the app in directory; returns the path to pass as --app-path. script replaces the
    recording program, which then writes no record."""
    directory = Path(directory)
    script = script or _recording_script(record)
    if layout == "appdir":
        app = directory / "kestrova.AppDir"
        _write_executable(app / "AppRun", script)
    elif layout == "bundle":
        app = directory / "kestrova.app"
        _write_executable(app / "Contents" / "MacOS" / "kestrova", script)
        (app / "Contents" / "Info.plist").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
            "<key>CFBundleExecutable</key><string>kestrova</string>\n</dict></plist>\n")
    elif layout == "desktop-entry":
        app = directory / "kestrova"
        launcher = directory / "bin" / "kestrova-launcher"
        _write_executable(launcher, script)
        app.mkdir(parents=True)
        (app / "kestrova.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=kestrova\nExec=%s\n" % launcher)
    elif layout == "executable":
        app = directory / "kestrova"
        _write_executable(app, script)
    else:
        raise ValueError(layout)
    return app


def read_record(record):
    """(pid, arguments) of the started app, or None before it started."""
    try:
        lines = Path(record).read_text().splitlines()
    except FileNotFoundError:
        return None
    return int(lines[0]), lines[1:]

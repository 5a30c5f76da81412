#!/usr/bin/python3
"""A stand-in file browser on the session bus: records each org.freedesktop.FileManager1 call.

Usage: fake_file_manager_service.py RECORD_FILE. Prints "ready" once the name is owned; each call
is appended to RECORD_FILE as one JSON line.
"""
import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
METHODS = ("ShowItems", "ShowFolders", "ShowItemProperties")
INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='%s'>%s</interface></node>" % (NAME, "".join(
        "<method name='%s'><arg type='as' name='URIs' direction='in'/>"
        "<arg type='s' name='StartupId' direction='in'/></method>" % method for method in METHODS))).interfaces[0]

record_path = sys.argv[1]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    uris, startup_id = parameters.unpack()
    with open(record_path, "a", encoding="utf-8") as record:
        record.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id}, ensure_ascii=False) + "\n")
    invocation.return_value(None)


def on_bus(connection, name):
    connection.register_object(PATH, INTERFACE, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


def on_lost(connection, name):
    print("lost %s" % name, flush=True)
    loop.quit()


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
loop.run()
sys.exit(1)

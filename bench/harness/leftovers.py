"""What one start of a program leaves behind: the services it had the session bus activate and
the processes it started that outlive it. Each program gets a session bus of its own, with
nothing running on it yet, so each is seen as the first program of a fresh session.

The bus daemon starts its services detached (they are orphans at once), so this process makes
itself their subreaper: they become its descendants, where they can be found and ended."""
import ctypes
import os
import signal
import subprocess
import time

from probe_run import probe_run
from xserver import end_process


def _parent(pid):
    try:
        with open("/proc/%d/stat" % pid) as handle:
            stat = handle.read()
    except OSError:
        return None
    return int(stat[stat.rindex(")") + 2:].split()[1])


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as handle:
            return handle.read().split(") ")[-1][:1] != "Z"
    except OSError:
        return False


def _name(pid):
    try:
        with open("/proc/%d/comm" % pid) as handle:
            return handle.read().strip()
    except OSError:
        return "?"


def descendants(root):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = _parent(int(entry))
            if parent is not None:
                parents[int(entry)] = parent
    found = []
    for pid in parents:
        ancestor, depth = parents.get(pid), 0
        while ancestor and depth < 64:
            if ancestor == root:
                found.append(pid)
                break
            ancestor, depth = parents.get(ancestor), depth + 1
    return sorted(found)


def bus_names(address, environment):
    output = subprocess.run(
        ["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.ListNames"], env=environment, capture_output=True, text=True, timeout=10, check=True)
    return {line.split('"')[1] for line in output.stdout.splitlines() if line.strip().startswith('string "')}


PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def leftover_run(probe_path, programs, name, server):
    become_subreaper()
    existing = set(descendants(os.getpid()))
    environment = server.client_environment()
    # The bus starts without DISPLAY, as the benchmark's own: what it activates does not keep the
    # X server.
    bus_environment = {key: value for key, value in environment.items() if key != "DISPLAY"}
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=bus_environment,
                           start_new_session=True)
    try:
        address = bus.stdout.readline().decode().strip()
        before = bus_names(address, bus_environment)
        environment = dict(environment, DBUS_SESSION_BUS_ADDRESS=address)
        result = probe_run(probe_path, programs, name, server, watch_from=0, watch_seconds=0, memory_at=-1,
                           end_delay=0, environment=environment)
        after = bus_names(address, bus_environment)
        started = [pid for pid in descendants(os.getpid()) if pid not in existing and pid != bus.pid]
        return {
            "program": name,
            "failure": result["failure"],
            "activated": sorted(n for n in after - before if not n.startswith(":")),
            "bus_processes": sorted(_name(pid) for pid in started),
            "processes": [n for n in result.get("left_behind_names", "").split(",") if n],
        }
    finally:
        for pid in [pid for pid in descendants(os.getpid()) if pid not in existing and pid != bus.pid]:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        end_process(bus)
        # What the bus started ends on the signal above or with the bus; its orphans are reaped here.
        deadline = time.monotonic() + 5
        pending = set(started)
        while pending and time.monotonic() < deadline:
            for pid in list(pending):
                if _parent(pid) == os.getpid():
                    try:
                        if os.waitpid(pid, os.WNOHANG)[0] == pid:
                            pending.discard(pid)
                    except ChildProcessError:
                        pending.discard(pid)
                elif not _alive(pid):
                    pending.discard(pid)
            time.sleep(0.02)

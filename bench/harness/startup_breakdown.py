"""Where the presenter's start-up time goes, on its main thread and beside it.

The presenter runs under the window probe with bench/probe/startup_trace.cpp preloaded, which
records main, gtk_init_check, the first gtk_settings_get_default, gtk_window_present and every
font call with its thread. The phases are cut at those moments; the map and the first painted
frame come from the probe. Preloading one more small library costs well under a millisecond.

Standalone (inside a session bus, as bench/run.sh runs the benchmark), for one presenter or
several in turn (to compare two builds run for run):
    python3 bench/harness/startup_breakdown.py --presenter P [--presenter Q] --probe PROBE \
        --trace-library LIB [--runs 7]
"""
import argparse
import json
import os
import shutil
import sys
import tempfile

from probe_run import probe_run
from programs import PRESENTER, Programs
from summaries import summary
from xserver import KINDS, XServer

FONT_CALLS = {"FcFontSort", "FcFontMatch", "FcFontSetSort", "FcFontSetMatch", "FcConfigSubstitute",
              "FcFontRenderPrepare", "FT_New_Face", "hb_face_create", "hb_shape", "pango_layout_get_pixel_extents",
              "pango_cairo_show_layout"}

# (key, label); all in milliseconds.
PHASES = [
    ("before_main", "exec -> main (loading and binding libraries)"),
    ("main_to_gtk", "main -> gtk_init (arguments, icon)"),
    ("gtk_init", "gtk_init_check"),
    ("settings", "first gtk_settings_get_default"),
    ("views", "settings -> present (views; waiting for the fonts)"),
    ("present_to_map", "gtk_window_present -> window mapped"),
    ("main_fonts_present", "  of which font calls on the main thread"),
    ("map_to_frame", "window mapped -> first painted frame"),
    ("main_fonts", "font calls on the main thread, exec -> frame"),
    ("thread_fcinit", "font thread: FcInit (beside gtk_init)"),
    ("thread_ready", "font thread: fonts ready, since exec"),
    ("map", "exec -> window mapped"),
    ("frame", "exec -> first painted frame"),
    ("ready", "exec -> presenter-ready"),
]


def _records(path):
    records = []
    try:
        with open(path) as handle:
            for line in handle:
                fields = line.split()
                if len(fields) == 4:
                    records.append((fields[0], fields[1], float(fields[2]), float(fields[3])))
    except OSError:
        pass
    return records


def phases(result, records):
    """The phases of one traced run, in ms; a phase whose moments were not recorded is None."""
    exec_at = result["exec_at"]
    first = {}
    for name, thread, start, end in records:
        if thread == "main":
            first.setdefault(name, (start, end))
    ms = lambda seconds: seconds * 1000
    mapped = exec_at + result["exec_to_map_s"] if result["exec_to_map_s"] >= 0 else None
    framed = exec_at + result["exec_to_first_frame_s"] if result.get("exec_to_first_frame_s", -1) >= 0 else None
    out = {key: None for key, _ in PHASES}
    main, init, settings, present = (first.get(name) for name in
                                     ("main", "gtk_init_check", "gtk_settings_get_default", "gtk_window_present"))
    if main:
        out["before_main"] = ms(main[0] - exec_at)
    if main and init:
        out["main_to_gtk"] = ms(init[0] - main[0])
    if init:
        out["gtk_init"] = ms(init[1] - init[0])
    if settings:
        out["settings"] = ms(settings[1] - settings[0])
    if settings and present:
        out["views"] = ms(present[0] - settings[1])
    if present and mapped:
        out["present_to_map"] = ms(mapped - present[0])
        out["main_fonts_present"] = ms(sum(end - start for name, thread, start, end in records
                                           if name in FONT_CALLS and thread == "main" and present[0] <= start <= mapped))
    if mapped and framed:
        out["map_to_frame"] = ms(framed - mapped)
    if framed:
        out["main_fonts"] = ms(sum(end - start for name, thread, start, end in records
                                   if name in FONT_CALLS and thread == "main" and start <= framed))
    fcinit = [(start, end) for name, thread, start, end in records if name == "FcInit" and thread == "other"]
    if fcinit:
        out["thread_fcinit"] = ms(max(end - start for start, end in fcinit))
    thread_fonts = [end for name, thread, start, end in records if name in FONT_CALLS and thread == "other"]
    if thread_fonts:
        out["thread_ready"] = ms(max(thread_fonts) - exec_at)
    out["map"] = ms(result["exec_to_map_s"]) if mapped else None
    out["frame"] = ms(result["exec_to_first_frame_s"]) if framed else None
    out["ready"] = ms(result["exec_to_ready_s"]) if result.get("exec_to_ready_s", -1) >= 0 else None
    return out


def traced_run(probe_path, programs, server, trace_library, trace):
    """The phases of one traced start, or None when the run failed."""
    if os.path.exists(trace):
        os.remove(trace)
    result = probe_run(probe_path, programs, PRESENTER, server, watch_from=0, watch_seconds=0, memory_at=-1,
                       end_delay=0, child_environment=("LD_PRELOAD=" + trace_library,
                                                       "KESTROVA_STARTUP_TRACE=" + trace))
    return None if result["failure"] else phases(result, _records(trace))


def traced_runs(probe_path, programs, server, trace_library, runs, scratch):
    measured = []
    for index in range(runs + 1):
        trace = os.path.join(scratch, "startup-trace-%s-%d.txt" % (server.kind, index))
        run = traced_run(probe_path, programs, server, trace_library, trace)
        if index > 0 and run is not None:  # the first run warms the file caches
            measured.append(run)
    return measured


def breakdown_table(kind, measured, what="the presenter"):
    lines = ["", "-- %s: where %s's start-up goes (%d traced runs, median (min-max) ms) --" %
             (kind, what, len(measured))]
    for key, label in PHASES:
        stats = summary([run[key] for run in measured])
        lines.append("%-56s %s" % (label, "-" if stats is None else "%.1f (%.1f-%.1f)" % stats))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--presenter", required=True, action="append")
    parser.add_argument("--probe", required=True)
    parser.add_argument("--trace-library", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--servers", default=",".join(KINDS))
    arguments = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="kestrova-breakdown-")
    try:
        home, runtime = os.path.join(scratch, "home"), os.path.join(scratch, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
                       "LANG": "C.UTF-8", "GDK_BACKEND": "x11"}
        if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
            environment["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        builds = [(path, Programs(os.path.abspath(path), None, scratch)) for path in arguments.presenter]
        library = os.path.abspath(arguments.trace_library)
        trace = os.path.join(scratch, "trace.txt")
        for kind in arguments.servers.split(","):
            server = XServer(kind, environment, os.path.join(scratch, "xvfb-%s.log" % kind))
            measured = {path: [] for path, _ in builds}
            try:
                for index in range(arguments.runs + 1):
                    for path, programs in builds:
                        run = traced_run(arguments.probe, programs, server, library, trace)
                        if index > 0 and run is not None:
                            measured[path].append(run)
            finally:
                server.stop()
            for path, _ in builds:
                print("\n".join(breakdown_table(kind, measured[path], path)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

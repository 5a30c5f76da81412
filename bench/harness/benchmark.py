"""The whole-program benchmark: the presenter against zenity, yad, kdialog and a plain GTK 3
program, on a resetting and on a warm Xvfb; where the presenter's start-up time goes; and what a
start of each leaves behind. bench/run.sh builds everything and starts this inside a private
session bus; see bench/README.md for how to read the output.
"""
import argparse
import json
import os
import random
import shutil
import sys
import tempfile
import time

from exit_timing import TICK, exit_run
from leftovers import leftover_run
from metrics import derive
from probe_run import probe_run
from programs import ORDER, PEERS, PRESENTER, Programs
from report import evaluate, exit_table, leftover_table, same_texts_table, server_table
from startup_breakdown import breakdown_table, traced_runs
from xserver import KINDS, XServer


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--presenter")
    parser.add_argument("--baseline")
    parser.add_argument("--probe")
    parser.add_argument("--trace-library", help="bench/probe/startup_trace.cpp built as a shared library")
    parser.add_argument("--traced-runs", type=int, default=7, help="traced presenter runs per server (default 7)")
    parser.add_argument("--from-runs", help="print the report of an earlier run's runs.json instead of measuring")
    parser.add_argument("--micro-results", help="Google Benchmark JSON of the micro-benchmarks")
    parser.add_argument("--results", default=".", help="directory for the raw results and traces")
    parser.add_argument("--rounds", type=int, default=7, help="counted rounds per server (default 7)")
    parser.add_argument("--watch-seconds", type=float, default=10.0, help="CPU and frame window (default 10)")
    parser.add_argument("--watch-from", type=float, default=0.5, help="window start after the map (default 0.5)")
    parser.add_argument("--memory-at", type=float, default=2.0, help="memory sample after the map (default 2)")
    parser.add_argument("--servers", default=",".join(KINDS))
    parser.add_argument("--random-state", type=int, default=None, help="makes the random write phases repeatable")
    return parser.parse_args()


# Runs of the presenter and each peer showing the presenter's texts, on the warm server: memory only.
SAME_TEXT_ROUNDS = 3


def base_environment(scratch):
    """The same small environment for every program: nothing inherited from the caller's desktop."""
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    environment = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "LANG": "C.UTF-8",
        "GDK_BACKEND": "x11",
    }
    if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
        environment["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    return environment


def load_micro(path):
    try:
        with open(path) as handle:
            data = json.load(handle)
    except (TypeError, OSError, ValueError):
        return {}
    return {entry["name"]: entry for entry in data.get("benchmarks", [])}


def measure_server(kind, arguments, programs, environment, results, rng, log):
    server = XServer(kind, environment, os.path.join(results, "xvfb-%s.log" % kind))
    rounds, exit_runs, raw, breakdown, leftovers, same_texts = [], [], [], [], [], []
    try:
        log("%s X server on %s (pid %d)" % (kind, server.display, server.pid))
        for index in range(arguments.rounds + 1):
            warm_up = index == 0
            measured = {}
            for name in ORDER:
                if warm_up:
                    result = probe_run(arguments.probe, programs, name, server, watch_from=0, watch_seconds=0,
                                       memory_at=-1, end_delay=0)
                else:
                    result = probe_run(arguments.probe, programs, name, server, watch_from=arguments.watch_from,
                                       watch_seconds=arguments.watch_seconds, memory_at=arguments.memory_at,
                                       end_delay=rng.uniform(0, TICK))
                result.update(server=kind, round=index, program=name)
                raw.append(result)
                if result["failure"]:
                    log("  round %d %s: %s" % (index, name, result["failure"]))
                if result.get("ready_bytes", 20) != 20:
                    log("  round %d: presenter-ready has %d bytes, not 20" % (index, result["ready_bytes"]))
                measured[name] = derive(result)
            if warm_up:
                continue
            rounds.append(measured)
            for trigger in ("cancel", "app-ready.json"):
                trace = os.path.join(results, "strace-%s-%d-%s.log" % (kind, index, trigger.split(".")[0]))
                outcome = exit_run("strace", programs, server, trigger, trace, settle=0.5, rng=rng)
                outcome.update(server=kind, round=index)
                exit_runs.append(outcome)
                raw.append(outcome)
                if "failure" in outcome:
                    log("  round %d exit on %s: %s" % (index, trigger, outcome["failure"]))
            log("  round %d: map %s ms, cpu %s %%" % (
                index, " / ".join("%.0f" % (measured[name]["map_ms"] or -1) for name in ORDER),
                " / ".join("%.2f" % (measured[name]["cpu_pct"] or -1) for name in ORDER)))
        cached = [r["gdk_visuals_at_start"] for r in raw if "gdk_visuals_at_start" in r]
        log("  GDK's cached visuals (root property GDK_VISUALS) present at start in %d of %d runs" %
            (sum(cached), len(cached)))
        if arguments.trace_library and arguments.traced_runs > 0:
            breakdown = traced_runs(arguments.probe, programs, server, arguments.trace_library,
                                    arguments.traced_runs, results)
            raw += [dict(phases, server=kind, kind="breakdown") for phases in breakdown]
            log("  %d traced start-ups" % len(breakdown))
        if kind == "warm":
            for name in ORDER:
                outcome = leftover_run(arguments.probe, programs, name, server)
                leftovers.append(outcome)
                raw.append(dict(outcome, server=kind, kind="leftover"))
            log("  leftovers checked")
            for index in range(SAME_TEXT_ROUNDS):
                for name in (PRESENTER,) + PEERS:
                    result = probe_run(arguments.probe, programs, name, server, watch_from=0, watch_seconds=0,
                                       memory_at=arguments.memory_at, end_delay=0, same_texts=True)
                    same_texts.append(dict(derive(result), program=name, round=index))
                    raw.append(dict(result, server=kind, round=index, program=name, kind="same_texts"))
            log("  memory with the presenter's texts measured")
    finally:
        server.stop()
    return rounds, exit_runs, raw, breakdown, leftovers, same_texts


def regroup(raw):
    """Rebuilds the per-server rounds and exit runs from a saved runs.json."""
    all_rounds, all_exits, breakdowns, leftovers, same_texts = {}, {}, {}, [], []
    for run in raw:
        kind = run["server"]
        if run.get("kind") == "breakdown":
            breakdowns.setdefault(kind, []).append(run)
        elif run.get("kind") == "leftover":
            leftovers.append(run)
        elif run.get("kind") == "same_texts":
            same_texts.append(dict(derive(run), program=run["program"], round=run["round"]))
        elif "trigger" in run:
            all_exits.setdefault(kind, []).append(run)
        elif run["round"] > 0:
            rounds = all_rounds.setdefault(kind, {})
            rounds.setdefault(run["round"], {})[run["program"]] = derive(run)
    return ({kind: [rounds[index] for index in sorted(rounds)] for kind, rounds in all_rounds.items()}, all_exits,
            breakdowns, leftovers, same_texts)


def report(all_rounds, all_exits, breakdowns, leftovers, same_texts, micro, results, wall_time):
    lines = []
    for kind in all_rounds:
        lines += server_table(kind, all_rounds[kind])
        lines += exit_table(kind, all_exits.get(kind, []))
        if breakdowns.get(kind):
            lines += breakdown_table(kind, breakdowns[kind])
    if leftovers:
        lines += leftover_table(leftovers)
    if same_texts:
        lines += same_texts_table(same_texts)
    goals = evaluate(all_rounds, all_exits, micro, leftovers)
    lines += goals.lines()
    lines.append("")
    lines.append("raw results: %s; wall time %.0f s; machine load (1, 5, 15 min) at the end: %s" % (
        results, wall_time, " ".join("%.2f" % value for value in os.getloadavg())))
    text = "\n".join(lines)
    print(text)
    return text, all(row[0] == "PASS" for row in goals.rows)


def main():
    arguments = parse_arguments()
    started = time.monotonic()
    if arguments.from_runs:
        with open(arguments.from_runs) as handle:
            all_rounds, all_exits, breakdowns, leftovers, same_texts = regroup(json.load(handle))
        _, passed = report(all_rounds, all_exits, breakdowns, leftovers, same_texts,
                           load_micro(arguments.micro_results),
                           arguments.from_runs, 0)
        return 0 if passed else 1
    if not (arguments.presenter and arguments.baseline and arguments.probe):
        sys.exit("--presenter, --baseline and --probe are needed to measure")
    os.makedirs(arguments.results, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="kestrova-bench-")
    rng = random.Random(arguments.random_state)
    log = lambda text: print("[%5.0f s] %s" % (time.monotonic() - started, text), flush=True)
    try:
        environment = base_environment(scratch)
        programs = Programs(arguments.presenter, arguments.baseline, scratch)
        all_rounds, all_exits, breakdowns, leftovers, same_texts, raw = {}, {}, {}, [], [], []
        for kind in arguments.servers.split(","):
            rounds, exits, server_raw, breakdown, server_leftovers, server_same_texts = measure_server(
                kind, arguments, programs, environment, arguments.results, rng, log)
            all_rounds[kind], all_exits[kind], breakdowns[kind] = rounds, exits, breakdown
            leftovers += server_leftovers
            same_texts += server_same_texts
            raw += server_raw
        with open(os.path.join(arguments.results, "runs.json"), "w") as handle:
            json.dump(raw, handle, indent=1)
        text, passed = report(all_rounds, all_exits, breakdowns, leftovers, same_texts,
                              load_micro(arguments.micro_results),
                              arguments.results, time.monotonic() - started)
        with open(os.path.join(arguments.results, "report.txt"), "w") as handle:
            handle.write(text + "\n")
        return 0 if passed else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

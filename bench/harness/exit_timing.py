"""How long the presenter takes to exit once "cancel" or "app-ready.json" appears, beyond the
delays it must keep, and how many file-status calls each poll tick makes.

The presenter runs under strace, which stops it only on file-status system calls (seccomp-bpf
filter), so the rest of its work runs at full speed. The trace gives the moment of every poll
(the stat of "cancel" starts each tick) and the moment the process was gone. The file is written
at a random moment, so its phase against the 0.25 s tick is random; the trace then names the
tick that found it (the first stat of that file that succeeded), which splits the measured time:

    written -> found    the wait for the next tick, which the program must keep (0 to 0.25 s)
    found -> exited     cancel:  all of it is overhead
                        success: minus 0.55 s (finish delay) and 0.2 s (fade) = overhead
"""
import os
import random
import re
import subprocess
import time

FINISH_DELAY = 0.55
FADE = 0.2
TICK = 0.25
TRACED = "trace=%%stat,access,faccessat,faccessat2"

_LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(.*)$")
_CALL = re.compile(r"^(\w+)\((.*)$")
_RESUMED = re.compile(r"^<\.\.\. (\w+) resumed>(.*)$")
_PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')
_RESULT = re.compile(r"\)\s+=\s+(-?\d+)")
_EXITED = re.compile(r"^\+\+\+ (exited with|killed by) (\S+)")


def parse_trace(path):
    """(calls, exits): calls are dicts with pid, time, name, path, result; exits map pid -> time."""
    calls = []
    pending = {}
    exits = {}
    with open(path, errors="replace") as trace:
        for line in trace:
            match = _LINE.match(line.rstrip("\n"))
            if not match:
                continue
            pid, stamp, rest = int(match.group(1)), float(match.group(2)), match.group(3)
            exited = _EXITED.match(rest)
            if exited:
                exits[pid] = stamp
                continue
            resumed = _RESUMED.match(rest)
            if resumed:
                call = pending.pop(pid, None)
                if call is not None:
                    result = _RESULT.search(rest)
                    call["result"] = int(result.group(1)) if result else None
                    calls.append(call)
                continue
            started = _CALL.match(rest)
            if not started:
                continue
            path_match = _PATH.search(started.group(2))
            call = {"pid": pid, "time": stamp, "name": started.group(1),
                    "path": path_match.group(1) if path_match else None, "result": None}
            if rest.endswith("<unfinished ...>"):
                pending[pid] = call
            else:
                result = _RESULT.search(rest)
                call["result"] = int(result.group(1)) if result else None
                calls.append(call)
    calls.sort(key=lambda call: call["time"])
    return calls, exits


def exit_run(strace_path, programs, server, trigger, log_path, *, settle, rng):
    """One traced run that ends by `trigger` ("cancel" or "app-ready.json"); returns a dict."""
    session, app = programs.new_session()
    ready = os.path.join(session, "presenter-ready")
    command = [strace_path, "--seccomp-bpf", "-f", "-ttt", "-q", "-e", TRACED, "-e", "signal=none",
               "-o", log_path, "--"] + programs.presenter_command(session, app)
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=server.client_environment())
    try:
        deadline = time.monotonic() + 20
        while not os.path.exists(ready):
            if process.poll() is not None or time.monotonic() > deadline:
                return {"trigger": trigger, "log": log_path, "failure": "no ready marker under strace"}
            time.sleep(0.002)
        ready_at = time.time()
        time.sleep(settle + rng.uniform(0, TICK))
        target = os.path.join(session, trigger)
        if trigger == "cancel":
            os.close(os.open(target, os.O_WRONLY | os.O_CREAT, 0o644))
        else:
            temporary = target + ".tmp"
            with open(temporary, "w") as handle:
                handle.write("{}\n")
            os.rename(temporary, target)
        written = time.time()
        status = process.wait(10)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return analyse(log_path, session, trigger, ready_at, written, status)


def analyse(log_path, session, trigger, ready_at, written, status):
    calls, exits = parse_trace(log_path)
    if not calls:
        raise RuntimeError("empty trace %s" % log_path)
    main_pid = calls[0]["pid"]
    cancel_path = os.path.join(session, "cancel")
    trigger_path = os.path.join(session, trigger)
    found = next((call["time"] for call in calls
                  if call["path"] == trigger_path and call["result"] == 0 and call["time"] >= written - 0.001), None)
    exited = exits.get(main_pid)
    result = {"trigger": trigger, "exit_status": status, "log": log_path}
    if found is None or exited is None:
        result["failure"] = "the trace shows no tick that found the file, or no exit"
        return result
    required_after_found = FINISH_DELAY + FADE if trigger == "app-ready.json" else 0.0
    result.update({
        "written_to_exit_s": exited - written,
        "tick_wait_s": found - written,
        "overhead_s": exited - found - required_after_found,
    })
    # The ticks between the ready marker and the write: each begins with the stat of "cancel".
    tick_starts = [call["time"] for call in calls
                   if call["path"] == cancel_path and ready_at <= call["time"] < written]
    if len(tick_starts) >= 2:
        start, end = tick_starts[0], tick_starts[-1]
        inside = [call for call in calls if start <= call["time"] < end]
        ticks = len(tick_starts) - 1
        result["ticks"] = ticks
        result["status_calls_per_tick"] = len(inside) / ticks
        result["session_status_calls_per_tick"] = sum(
            1 for call in inside if call["path"] and call["path"].startswith(session + "/")) / ticks
        result["tick_period_s"] = (end - start) / ticks
        result["calls_by_name"] = sorted({call["name"] for call in inside})
    return result

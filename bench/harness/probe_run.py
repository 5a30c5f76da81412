"""One run of one program under bench/probe/window_probe: start-up, memory, CPU and frames."""
import json
import os
import subprocess
import tempfile

from programs import PRESENTER


def probe_run(probe_path, programs, name, server, *, watch_from, watch_seconds, memory_at, end_delay):
    """Runs the program once and returns the probe's measurements as a dict.

    The presenter is ended by writing "cancel" into its session directory (the probe times its
    exit from that moment); the other two get SIGTERM. `end_delay` puts the end at a chosen
    moment after the measurements, so that the cancel meets the poll tick at a random phase.
    """
    arguments = [probe_path, "--server-pid", str(server.pid), "--memory-at", str(memory_at),
                 "--watch-from", str(watch_from), "--watch-seconds", str(watch_seconds),
                 "--end-delay", "%.4f" % end_delay]
    session = app = None
    if name == PRESENTER:
        session, app = programs.new_session()
        arguments += ["--ready-file", os.path.join(session, "presenter-ready"),
                      "--end-file", os.path.join(session, "cancel")]
    arguments += ["--"] + programs.command(name, session, app)
    # Standard input stays an open pipe until the run is over (zenity stops at its end), so the
    # output goes to files rather than through communicate(), which would close it.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=out, stderr=err,
                                   env=server.client_environment())
        try:
            process.wait(watch_from + watch_seconds + 60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdin.close()
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode(errors="replace")
        stderr = err.read().decode(errors="replace")
    try:
        result = json.loads(stdout.strip().splitlines()[-1])
    except (IndexError, ValueError):
        raise RuntimeError("window_probe gave no result for %s: %s" % (name, stderr[-2000:]))
    result["stderr_tail"] = stderr[-500:]
    if session is not None:
        ready = os.path.join(session, "presenter-ready")
        result["ready_bytes"] = os.path.getsize(ready) if os.path.exists(ready) else -1
    return result

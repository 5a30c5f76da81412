"""One run of one program under bench/probe/window_probe: start-up, memory, CPU and frames."""
import json
import os
import subprocess
import tempfile
import threading

from programs import PRESENTER, YAD_LINE_INTERVAL, feeds_input


def _feed(stdin, stop):
    """A line per interval until stopped or the reader is gone."""
    while not stop.wait(YAD_LINE_INTERVAL):
        try:
            stdin.write(b"1\n")
            stdin.flush()
        except (BrokenPipeError, ValueError, OSError):
            return


def probe_run(probe_path, programs, name, server, *, watch_from, watch_seconds, memory_at, end_delay,
              child_environment=(), environment=None, same_texts=False):
    """Runs the program once and returns the probe's measurements as a dict.

    The presenter is ended by writing "cancel" into its session directory (the probe times its
    exit from that moment); the others get SIGTERM. `end_delay` puts the end at a chosen moment
    after the measurements, so that the cancel meets the poll tick at a random phase.
    `child_environment` holds NAME=VALUE settings for the program alone; `environment` replaces
    the server's client environment. With `same_texts` a peer shows the presenter's texts.
    """
    arguments = [probe_path, "--server-pid", str(server.pid), "--memory-at", str(memory_at),
                 "--watch-from", str(watch_from), "--watch-seconds", str(watch_seconds),
                 "--end-delay", "%.4f" % end_delay]
    for setting in child_environment:
        arguments += ["--env", setting]
    session = app = None
    if name == PRESENTER:
        session, app = programs.new_session()
        arguments += ["--ready-file", os.path.join(session, "presenter-ready"),
                      "--end-file", os.path.join(session, "cancel")]
    arguments += ["--"] + programs.command(name, session, app, same_texts=same_texts)
    # Standard input stays an open pipe until the run is over (zenity stops at its end), so the
    # output goes to files rather than through communicate(), which would close it.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=out, stderr=err,
                                   env=environment or server.client_environment())
        stop = threading.Event()
        feeder = None
        if feeds_input(name):
            feeder = threading.Thread(target=_feed, args=(process.stdin, stop), daemon=True)
            feeder.start()
        try:
            process.wait(watch_from + watch_seconds + 60)
        finally:
            stop.set()
            if feeder is not None:
                feeder.join()
            if process.poll() is None:
                process.kill()
                process.wait()
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass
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

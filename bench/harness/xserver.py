"""A private Xvfb of one of two kinds.

"resetting" is a plain Xvfb: it resets when its last client disconnects, which deletes every
root-window property, the way a CI job's display starts empty for each test. "warm" is the same
server with one client (`xprop -root -spy`) connected for its whole life, as a desktop session
keeps its display: what programs leave on the root window stays there for the next one.
"""
import os
import subprocess
import time

KINDS = ("resetting", "warm")

DESCRIPTIONS = {
    "resetting": "plain Xvfb, resets when its last client leaves (as in CI)",
    "warm": "Xvfb kept by a connected client (as a desktop keeps its display)",
}


def end_process(process, grace=5):
    """SIGTERM, then SIGKILL if the process is still there after the grace (seconds); reaped."""
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XServer:
    def __init__(self, kind, environment, log_path):
        if kind not in KINDS:
            raise ValueError(kind)
        self.kind = kind
        self._environment = environment
        read_end, write_end = os.pipe()
        with open(log_path, "wb") as log:
            self._process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdout=log, stderr=log, env=environment, start_new_session=True)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not report its display; see %s" % log_path)
                number += chunk
        self.display = ":" + number.decode().strip()
        self.pid = self._process.pid
        self._keeper = None
        if kind == "warm":
            self._keeper = subprocess.Popen(["xprop", "-root", "-spy"], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, env=self.client_environment())
            self._wait_for_keeper()

    def client_environment(self):
        environment = dict(self._environment)
        environment["DISPLAY"] = self.display
        return environment

    def _wait_for_keeper(self):
        # xprop prints the root's properties once it is connected; a short wait is enough to be
        # sure it holds the server before the first program starts.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if self._keeper.poll() is not None:
                raise RuntimeError("the client keeping the warm X server exited")
            if _has_connection_from(self._keeper.pid):
                return
            time.sleep(0.01)
        raise RuntimeError("the client keeping the warm X server did not connect")

    def stop(self):
        for process in (self._keeper, self._process):
            if process is None or process.poll() is not None:
                continue
            end_process(process)


def _has_connection_from(pid):
    try:
        return any(os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:")
                   for fd in os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return False

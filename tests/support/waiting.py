"""Waiting for events of other processes, with generous bounds and no fixed sleeps."""
import time

# Generous: a loaded CI machine can be slow to start an X client.
EVENT_TIMEOUT = 30


def wait_for(predicate, what, timeout=EVENT_TIMEOUT, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_for_exit(process, what, timeout=EVENT_TIMEOUT):
    """The exit status of a process that is expected to end by itself."""
    try:
        return process.wait(timeout=timeout)
    except Exception as error:
        raise AssertionError("%s did not exit within %.0f s" % (what, timeout)) from error

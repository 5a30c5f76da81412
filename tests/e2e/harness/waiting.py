"""Polling for an event with a bound, instead of sleeping for a guessed time."""
import time

# Bounds are generous: a loaded 2-core machine running the suite in parallel is the worst case,
# and a bound is only reached when something is wrong.
STARTUP_TIMEOUT = 30.0
EVENT_TIMEOUT = 15.0


class WaitTimeout(AssertionError):
    pass


def wait_for(predicate, timeout=EVENT_TIMEOUT, interval=0.05, what=None):
    """Returns the first truthy result of predicate(); fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise WaitTimeout("timed out after %.1f s waiting for %s (last value: %r)"
                              % (timeout, what or getattr(predicate, "__name__", "a condition"), last))
        time.sleep(interval)


def observe(seconds):
    """Lets the program run for a while, only to check that something does NOT happen meanwhile.

    Never use it to wait for something that should happen: wait_for that event instead.
    """
    time.sleep(seconds)

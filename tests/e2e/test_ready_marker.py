"""presenter-ready: when it is written and what it holds."""
import calendar
import re
import time

import pytest

from harness import session_files, x11
from harness.waiting import STARTUP_TIMEOUT

pytestmark = pytest.mark.sanitized

READY_PATTERN = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")


def test_ready_marker_is_a_utc_timestamp_written_whole_after_the_window_shows(launch, desktop, session_dir):
    # A local time would differ by eight hours here: the timestamp must be UTC.
    presenter = launch(env=dict(desktop.env, TZ="XST-8"))
    ready = session_dir / session_files.READY
    reads = []
    deadline = time.monotonic() + STARTUP_TIMEOUT
    # Read as often as possible: a file written in place could be caught empty or half written.
    while len(reads) < 50:
        assert time.monotonic() < deadline, "no %s after %.0f s" % (ready.name, STARTUP_TIMEOUT)
        try:
            reads.append(ready.read_bytes())
        except FileNotFoundError:
            assert not presenter.exited(), presenter.output_text()
            time.sleep(0.001)  # the polling interval, short so a partly written file would be caught
            continue
        if len(reads) == 1:
            assert x11.visible_windows(desktop, presenter.pid), "presenter-ready written before the window showed"

    assert all(content == reads[0] for content in reads), "presenter-ready changed while read: %r" % set(reads)
    content = reads[0]
    assert len(content) == 20 and READY_PATTERN.fullmatch(content), "presenter-ready holds %r" % content
    written = calendar.timegm(time.strptime(content.decode(), "%Y-%m-%dT%H:%M:%SZ"))
    assert abs(written - time.time()) < 120, "timestamp %s is not now in UTC" % content.decode()
    assert sorted(p.name for p in session_dir.iterdir()) == [session_files.READY]

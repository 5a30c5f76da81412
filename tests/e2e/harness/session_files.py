"""The files the presenter and the installer exchange in the session dir, and the installer's side of them."""
import os
import re
import tempfile
from pathlib import Path

READY = "presenter-ready"
FINISHED = "presenter-finished"
CANCEL = "cancel"
APP_READY = "app-ready.json"
INSTALL_FAILED = "install-failed.json"

MARKER_FORMAT = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")


def write_atomically(path, text):
    """As an installer must write its files: a temporary file beside the target, renamed over it."""
    path = Path(path)
    descriptor, temporary = tempfile.mkstemp(dir=path.parent, prefix=".%s." % path.name)
    with os.fdopen(descriptor, "wb") as stream:
        stream.write(text.encode("utf-8"))
    os.chmod(temporary, 0o644)
    os.rename(temporary, path)


def marker_is_valid(path):
    """A marker is there with exactly its 20 bytes of UTC time."""
    try:
        data = Path(path).read_bytes()
    except FileNotFoundError:
        return False
    return len(data) == 20 and MARKER_FORMAT.fullmatch(data) is not None

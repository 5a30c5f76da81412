"""The fake file browser from the test's side: starting it and reading the calls it received."""
import json
import subprocess
import sys
from pathlib import Path
from urllib.parse import unquote, urlsplit

from .desktop import SYSTEM_PYTHON, read_line
from .waiting import STARTUP_TIMEOUT


class FakeFileManager:
    def __init__(self, desktop):
        self._record = desktop.root / "file-manager-calls.jsonl"
        self._record.touch()
        self._process = desktop.spawn(
            [SYSTEM_PYTHON, str(Path(__file__).with_name("fake_file_manager_service.py")), str(self._record)],
            stdout=subprocess.PIPE, log_name="file-manager")
        answer = read_line(self._process.stdout.fileno(), STARTUP_TIMEOUT, "fake file manager")
        if answer != "ready":
            raise RuntimeError("fake file manager could not own its name: %s" % answer)

    def calls(self):
        lines = self._record.read_text(encoding="utf-8").splitlines()
        return [json.loads(line) for line in lines if line.strip()]


def path_of_file_uri(uri):
    parts = urlsplit(uri)
    assert parts.scheme == "file" and parts.netloc in ("", "localhost"), "not a local file URI: %r" % uri
    return Path(unquote(parts.path))

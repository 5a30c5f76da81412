"""The Orca screen reader in a test desktop, with what it would say read from its debug output.

Speech goes through speech-dispatcher and espeak-ng into a file (ALSA's file plugin over its null
device): without a sound sink speech-dispatcher blocks and Orca stalls at its first utterance.
Orca, speech-dispatcher and its output module get a home of their own, so they read no settings
of the person running the tests, and they are ended by process id when the desktop stops.
"""
import os
import re
import shutil
import signal
import unicodedata
from pathlib import Path

from . import processes
from .desktop import SYSTEM_PYTHON
from .waiting import STARTUP_TIMEOUT, WaitTimeout, wait_for

LAUNCHER = Path(__file__).with_name("orca_launcher.py")
# A debug record starts with its time; a spoken text may hold line breaks.
RECORD_START = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.MULTILINE)
SPEECH_OUTPUT = "SPEECH OUTPUT: '"
# The utterance is followed by a quote, maybe the voice's name, then the voice settings (a dict),
# right after the quote (Orca 43) or after a space (Orca 48).
UTTERANCE_END = re.compile(r"'(?: voice=[\w-]+)? ?\{")
# What Orca says once it has loaded and listens for events.
ORCA_STARTED = "Screen reader on."


def speechd_configuration(home, speech_file):
    config = home / ".config" / "speech-dispatcher"
    shutil.copytree("/etc/speech-dispatcher", config)
    conf = config / "speechd.conf"
    text = conf.read_text()
    text = re.sub(r'(?m)^\s*#?\s*AudioOutputMethod\s.*$', 'AudioOutputMethod "alsa"', text)
    if 'AudioOutputMethod "alsa"' not in text:
        text += '\nAudioOutputMethod "alsa"\n'
    conf.write_text(text)
    (home / ".asoundrc").write_text(
        'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' % speech_file)


def comparable(text):
    """Text as compared with what was spoken: no white space or punctuation, case folded."""
    return "".join(ch for ch in unicodedata.normalize("NFKC", text).casefold()
                   if not (ch.isspace() or unicodedata.category(ch)[0] in "PSZ"))


class ScreenReader:
    def __init__(self, desktop, root):
        self.desktop = desktop
        self.root = Path(root)
        self.debug_file = self.root / "orca-debug.out"
        self.process = None

    def start(self, timeout=STARTUP_TIMEOUT):
        home = self.root / "home"
        prefs = self.root / "orca-prefs"
        for path in (home, prefs):
            path.mkdir(parents=True)
        speechd_configuration(home, self.root / "speech.raw")
        env = dict(self.desktop.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_DATA_HOME=str(home / ".local" / "share"), GSETTINGS_BACKEND="memory")
        self.process = self.desktop.spawn(
            [SYSTEM_PYTHON, LAUNCHER, "-u", prefs, "--debug-file", self.debug_file],
            env=env, log_name="orca")
        wait_for(lambda: self._started(), timeout, what="Orca to start")
        return self

    def _started(self):
        if self.process.poll() is not None:
            raise AssertionError("Orca ended with status %s; see %s" % (self.process.returncode, self.root))
        return ORCA_STARTED in self.spoken()

    def spoken(self):
        """Every utterance Orca has sent to speech so far, oldest first."""
        if not self.debug_file.exists():
            return []
        utterances = []
        for record in RECORD_START.split(self.debug_file.read_text(errors="replace")):
            if record.startswith(SPEECH_OUTPUT):
                said = record[len(SPEECH_OUTPUT):]
                end = UTTERANCE_END.search(said)
                utterances.append(said[:end.start()] if end else said.rstrip().rstrip("'"))
        return utterances

    def spoken_text(self):
        return comparable("".join(self.spoken()))

    def first_said(self, text):
        """Where the text was first heard in everything said, or -1."""
        return self.spoken_text().find(comparable(text))

    def times_said(self, text):
        return self.spoken_text().count(comparable(text))

    def wait_for_speech(self, *texts, timeout=30.0):
        """Waits until everything Orca has said holds each text (spaces and punctuation aside)."""
        wanted = [comparable(text) for text in texts]
        wait_for(lambda: all(piece in self.spoken_text() for piece in wanted), timeout,
                 what="Orca to say %r (said so far: %r)" % (texts, self.spoken()))

    def stop(self):
        """Ends Orca with its output modules (they share its process group), then the
        speech-dispatcher it started, which runs in a session of its own."""
        if self.process is not None:
            processes.end_process_group(self.process, grace=5.0)
        self._stop_speech_dispatcher()

    def _stop_speech_dispatcher(self):
        pid_file = Path(self.desktop.env["XDG_RUNTIME_DIR"]) / "speech-dispatcher" / "pid" / "speech-dispatcher.pid"
        try:
            pid = int(pid_file.read_text().split()[0])
        except (OSError, ValueError, IndexError):
            return
        # Only the one this desktop started: it carries the desktop's token.
        if pid not in processes.tagged_processes(self.desktop.token):
            return
        os.kill(pid, signal.SIGTERM)
        try:
            wait_for(lambda: not processes.is_running(pid), 10.0, what="speech-dispatcher to end")
        except WaitTimeout:
            os.kill(pid, signal.SIGKILL)

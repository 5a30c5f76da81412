"""The programs compared, and how each is started for one run."""
import os
import tempfile

PRESENTER = "presenter"
ZENITY = "zenity"
YAD = "yad"
KDIALOG = "kdialog"
BASELINE = "baseline"
ORDER = (PRESENTER, ZENITY, YAD, KDIALOG, BASELINE)
# The programs an installer could show instead of the presenter. The baseline is our own plain
# GTK 3 window: a reference, not a peer.
PEERS = (ZENITY, YAD, KDIALOG)

LABELS = {
    PRESENTER: "presenter",
    ZENITY: "zenity --progress",
    YAD: "yad --progress",
    KDIALOG: "kdialog --progressbar",
    BASELINE: "GTK 3 baseline",
}

# yad pulses its bar once per line of input, so it is fed a line this often to animate.
YAD_LINE_INTERVAL = 0.1


class Programs:
    def __init__(self, presenter_path, baseline_path, scratch):
        self.presenter_path = presenter_path
        self.baseline_path = baseline_path
        self._scratch = scratch

    def new_session(self):
        """A fresh session directory and an application path, for one presenter run."""
        session = tempfile.mkdtemp(prefix="session-", dir=self._scratch)
        app = os.path.join(self._scratch, "kestrova.app")
        os.makedirs(app, exist_ok=True)
        return session, app

    def presenter_command(self, session, app):
        return [self.presenter_path, "--session-dir", session, "--app-path", app,
                "--source-version", "1.2.0", "--target-version", "1.3.0"]

    def command(self, name, session=None, app=None):
        if name == PRESENTER:
            return self.presenter_command(session, app)
        if name == ZENITY:
            # zenity stops pulsing at the end of its input, so its standard input is a pipe that
            # the harness keeps open for the whole run.
            return ["zenity", "--progress", "--pulsate", "--no-cancel"]
        if name == YAD:
            return ["yad", "--progress", "--pulsate", "--no-buttons"]
        if name == KDIALOG:
            # A maximum of 0 makes the bar a busy indicator. kdialog forks: the window belongs to
            # the child, which the probe follows.
            return ["kdialog", "--progressbar", "Installing the new version", "0"]
        if name == BASELINE:
            return [self.baseline_path]
        raise ValueError(name)


def feeds_input(name):
    return name == YAD

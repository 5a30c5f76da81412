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

# What the presenter's window shows at start, for the peers to show as well: a bold title, the
# detail and the footer, in Chinese. Without them a peer opens no CJK face, which the presenter
# cannot avoid.
WINDOW_TITLE = "kestrova 更新"
TITLE = "kestrova 正在更新"
DETAIL = "正在准备安装，请稍候…"
FOOTER = "完成后将自动重新打开 · 1.2.0 → 1.3.0"
# Marked as Simplified Chinese, as the presenter marks its Chinese (and as a zh_CN desktop would
# choose by its locale): the peers then open the same CJK faces. Qt's rich text has no such mark.
MARKUP_TEXT = '<span lang="zh-cn"><b>%s</b>\n%s\n<small>%s</small></span>' % (TITLE, DETAIL, FOOTER)
RICH_TEXT = "<b>%s</b><br>%s<br><small>%s</small>" % (TITLE, DETAIL, FOOTER)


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

    def command(self, name, session=None, app=None, same_texts=False):
        """The program's command line; with same_texts a peer shows the presenter's texts."""
        if name == PRESENTER:
            return self.presenter_command(session, app)
        if name == ZENITY:
            # zenity stops pulsing at the end of its input, so its standard input is a pipe that
            # the harness keeps open for the whole run.
            texts = ["--title", WINDOW_TITLE, "--text", MARKUP_TEXT] if same_texts else []
            return ["zenity", "--progress", "--pulsate", "--no-cancel"] + texts
        if name == YAD:
            texts = ["--title", WINDOW_TITLE, "--text", MARKUP_TEXT] if same_texts else []
            return ["yad", "--progress", "--pulsate", "--no-buttons"] + texts
        if name == KDIALOG:
            # A maximum of 0 makes the bar a busy indicator. kdialog forks: the window belongs to
            # the child, which the probe follows.
            texts = ["--title", WINDOW_TITLE] if same_texts else []
            return ["kdialog"] + texts + ["--progressbar", RICH_TEXT if same_texts else "Installing the new version",
                                          "0"]
        if name == BASELINE:
            return [self.baseline_path]
        raise ValueError(name)


def feeds_input(name):
    return name == YAD

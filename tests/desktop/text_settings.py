"""The desktop's text and theme settings, set the ways desktops set them: X resources (xrdb), an
XSETTINGS manager (xsettingsd, which stands in for a desktop's settings daemon), GTK's
settings.ini and GSettings."""
import signal

from harness.waiting import STARTUP_TIMEOUT, wait_for


def set_x_resources(desktop, lines):
    """Merges resources such as "Xft.dpi: 144" into the display's RESOURCE_MANAGER."""
    desktop.run(["xrdb", "-nocpp", "-merge"], input=("\n".join(lines) + "\n").encode())


class XSettings:
    """An XSETTINGS manager on the desktop's display, serving `settings` ({"Xft/DPI": 147456})."""

    def __init__(self, desktop, directory, settings):
        self.config = directory / "xsettingsd.conf"
        self.log = desktop.root / "xsettingsd.log"
        self._write(settings)
        self.process = desktop.spawn(["xsettingsd", "-c", self.config], log_name="xsettingsd")
        self._wait_for_log("Took ownership", 1)

    def _write(self, settings):
        self.config.write_text("".join("%s %s\n" % (name, value) for name, value in settings.items()))

    def _wait_for_log(self, text, count):
        wait_for(lambda: self.log.exists() and self.log.read_text().count(text) >= count, STARTUP_TIMEOUT,
                 what="xsettingsd: %s" % text)

    def change(self, settings):
        """Serves new values, as a settings daemon does when the user changes them."""
        loads = self.log.read_text().count("Loaded")
        self._write(settings)
        self.process.send_signal(signal.SIGHUP)
        self._wait_for_log("Loaded", loads + 1)


def gtk_settings_ini(desktop, lines):
    """Writes $XDG_CONFIG_HOME/gtk-3.0/settings.ini with the [Settings] lines."""
    folder = desktop.root / "config" / "gtk-3.0"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.ini").write_text("[Settings]\n" + "\n".join(lines) + "\n")


def gsettings_keyfile_env(desktop, path, key, value):
    """The environment of a program that reads GSettings from a key file holding one value, as
    GLib's own keyfile backend stores it."""
    folder = desktop.root / "config" / "glib-2.0" / "settings"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "keyfile").write_text("[%s]\n%s=%s\n" % (path.strip("/"), key, value))
    return dict(desktop.env, GSETTINGS_BACKEND="keyfile")

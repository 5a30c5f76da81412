"""Reading a window's X properties with the standard X11 command-line tools."""
import re
import subprocess
import threading
import time

URGENCY_HINT = 1 << 8  # XUrgencyHint in WM_HINTS flags
MOTIF_DECORATIONS_FLAG = 1 << 1
OPACITY_OPAQUE = 0xFFFFFFFF


def visible_windows(desktop, pid):
    """Ids of the mapped top-level windows of a process (by _NET_WM_PID)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=desktop.env, capture_output=True, text=True, timeout=30)
    return [int(word) for word in found.stdout.split()]


def properties(desktop, window):
    return desktop.run(["xprop", "-id", str(window)]).stdout.decode()


def geometry(desktop, window):
    """(x, y, width, height) of the window on the screen."""
    info = desktop.run(["xwininfo", "-id", str(window)]).stdout.decode()
    def field(label):
        return int(re.search(r"%s:\s+(-?\d+)" % re.escape(label), info).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def size_hints(desktop, window):
    """WM_NORMAL_HINTS as {'minimum': (w, h), 'maximum': (w, h), ...}, from xprop's wording."""
    text = desktop.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]).stdout.decode()
    hints = {}
    for kind, width, height in re.findall(r"program \w+ (\w+) size: (\d+) by (\d+)", text):
        hints[kind] = (int(width), int(height))
    return hints


def cardinals(desktop, window, name, format_="32c"):
    """The numbers of a property, or None when the window does not have it."""
    text = desktop.run(["xprop", "-id", str(window), "-notype", "-f", name, format_, " = $0+\n", name]).stdout.decode()
    match = re.search(r"%s = (.*)" % re.escape(name), text)
    if match is None:
        return None
    return [int(value, 0) for value in match.group(1).split(",")]


def atoms(desktop, window, name):
    text = desktop.run(["xprop", "-id", str(window), "-notype", name]).stdout.decode()
    match = re.search(r"%s = (.*)" % re.escape(name), text)
    return [] if match is None else [atom.strip() for atom in match.group(1).split(",")]


def wm_hints_flags(desktop, window):
    values = cardinals(desktop, window, "WM_HINTS", "32i")
    return 0 if values is None else values[0]


class PropertySpy:
    """Records every value a window property takes, with the time it was seen, until the window goes."""

    def __init__(self, desktop, window, name, format_="32c"):
        self.name = name
        self.values = []  # (monotonic time, value or None when the property was removed)
        # stdbuf: xprop's stdout is a pipe here, and each change must arrive when it happens.
        self._process = desktop.spawn(
            ["stdbuf", "-oL", "xprop", "-spy", "-id", str(window), "-notype", "-f", name, format_, " = $0\n", name],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pattern = re.compile(r"%s = (\d+)" % re.escape(self.name))
        for line in self._process.stdout:
            match = pattern.search(line)
            self.values.append((time.monotonic(), int(match.group(1)) if match else None))

    def ended(self):
        return self._process.poll() is not None

    def stop(self):
        if self._process.poll() is None:
            self._process.kill()
        self._process.wait()
        self._reader.join(5)

"""Screenshots as grey levels, and the few measures the desktop tests compare them by."""
import re
import subprocess
from collections import Counter


class GreyImage:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def from_pgm(cls, data):
        match = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
        assert match, "not an 8-bit binary PGM"
        width, height = int(match.group(1)), int(match.group(2))
        return cls(width, height, data[match.end():match.end() + width * height])

    def crop(self, x, y, width, height):
        rows = [self.pixels[row * self.width + x:row * self.width + x + width] for row in range(y, y + height)]
        return GreyImage(width, height, b"".join(rows))

    def background(self):
        """The most common grey level: the window's background."""
        return Counter(self.pixels).most_common(1)[0][0]

    def differing_fraction(self, other, contrast=32):
        """The share of pixels whose grey levels differ by more than contrast."""
        assert (self.width, self.height) == (other.width, other.height)
        differing = sum(1 for a, b in zip(self.pixels, other.pixels) if abs(a - b) > contrast)
        return differing / len(self.pixels)

    def rms_difference(self, other):
        """Root mean square of the grey level differences, from 0 (same) to 1."""
        assert (self.width, self.height) == (other.width, other.height)
        total = sum((a - b) * (a - b) for a, b in zip(self.pixels, other.pixels))
        return (total / len(self.pixels)) ** 0.5 / 255


def _grey(png_path, *operations):
    converted = subprocess.run(["convert", str(png_path), *operations, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                               capture_output=True, check=True, timeout=60)
    return GreyImage.from_pgm(converted.stdout)


def capture_window(desktop, window, png_path):
    """The window's own pixels; the PNG is kept for a person to look at."""
    desktop.run(["import", "-window", window, png_path])
    return _grey(png_path)


def capture_screen_area(desktop, geometry, png_path):
    """What the screen shows where the window is, as a compositor has painted it."""
    x, y, width, height = geometry
    desktop.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", png_path])
    return _grey(png_path)


def scaled(png_path, width, height):
    """The PNG resized to width x height, as grey levels."""
    return _grey(png_path, "-resize", "%dx%d!" % (width, height))


def window_geometry(desktop, window):
    """(x, y, width, height) of the window on the screen, in device pixels."""
    info = desktop.run(["xwininfo", "-id", window]).decode()
    value = lambda name: int(re.search(r"%s:\s+(-?\d+)" % name, info).group(1))
    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")

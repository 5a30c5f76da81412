"""Screenshots of a window or of the screen as grey levels, and the measures tests compare them by."""
import subprocess
from collections import Counter


class GreyImage:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def from_pgm(cls, data):
        # Binary PGM: "P5", width, height, maximum, one whitespace, then one byte per pixel.
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        assert fields[0] == b"P5" and int(fields[3]) == 255, "unexpected image format %r" % fields
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[position + 1:position + 1 + width * height])

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.pixels[row * self.width + x0:row * self.width + x1] for row in range(y0, y1)]
        return GreyImage(x1 - x0, y1 - y0, b"".join(rows))

    def background(self):
        return Counter(self.pixels).most_common(1)[0][0]

    def ink(self, contrast=96):
        """Pixels that stand out from the most common grey level by more than contrast."""
        background = self.background()
        return sum(1 for value in self.pixels if abs(value - background) > contrast)

    def distinct_levels(self):
        return len(set(self.pixels))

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


def grey(png_path, *operations):
    """The PNG, after ImageMagick's operations, as grey levels."""
    converted = subprocess.run(["convert", str(png_path), *operations, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                               capture_output=True, check=True, timeout=60)
    return GreyImage.from_pgm(converted.stdout)


def capture(desktop, window, png_path):
    """Saves the window as a PNG (kept for a person to look at) and returns its grey levels."""
    desktop.run(["import", "-window", str(window), str(png_path)])
    return grey(png_path)


def capture_screen_area(desktop, geometry, png_path):
    """What the screen shows at (x, y, width, height), as a compositing manager has painted it."""
    x, y, width, height = geometry
    desktop.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                 str(png_path)])
    return grey(png_path)


def scaled(png_path, width, height):
    """The PNG resized to width x height, as grey levels."""
    return grey(png_path, "-resize", "%dx%d!" % (width, height))


def differing_pixels(first, second, contrast=96):
    assert (first.width, first.height) == (second.width, second.height)
    return sum(1 for a, b in zip(first.pixels, second.pixels) if abs(a - b) > contrast)

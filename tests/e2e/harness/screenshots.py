"""Screenshots of one window, and the grey levels in a part of them."""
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


def capture(desktop, window, png_path):
    """Saves the window as a PNG (kept for a person to look at) and returns its grey levels."""
    desktop.run(["import", "-window", str(window), str(png_path)])
    converted = subprocess.run(["convert", str(png_path), "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                               capture_output=True, check=True, timeout=30)
    return GreyImage.from_pgm(converted.stdout)


def differing_pixels(first, second, contrast=96):
    assert (first.width, first.height) == (second.width, second.height)
    return sum(1 for a, b in zip(first.pixels, second.pixels) if abs(a - b) > contrast)

"""Reads a small patch of the screen every 2 ms and writes one line per reading to its output:
the time (monotonic, s) and the patch's mean grey level. It runs until it is ended (SIGTERM).

    flash_probe.py OUT X Y [WIDTH HEIGHT]
"""
import signal
import sys
import time

from Xlib import X, display

PERIOD = 0.002


def main():
    out, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (20, 6)
    screen = display.Display().screen()
    root = screen.root
    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    with open(out, "w", buffering=1) as lines:
        lines.write("ready\n")
        while running[0]:
            image = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
            data = image.data
            # 32 bits a pixel: blue, green, red, unused.
            grey = sum((data[i] + data[i + 1] + data[i + 2]) / 3 for i in range(0, len(data), 4)) / (width * height)
            lines.write("%.4f %.1f\n" % (time.monotonic(), grey))
            time.sleep(PERIOD)


if __name__ == "__main__":
    main()

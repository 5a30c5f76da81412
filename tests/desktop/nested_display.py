"""A desktop whose X server is Xephyr inside a private Xvfb: its screen can shrink (a RandR size
change, which Xvfb refuses) and it can have Xinerama heads side by side that its RandR does not
know, so that GDK sees one monitor across them."""
from harness.desktop import Desktop


class NestedDesktop(Desktop):
    """heads: the (width, height) of each head, side by side from the left."""

    def __init__(self, root, heads):
        super().__init__(root, width=sum(width for width, _ in heads), height=max(height for _, height in heads),
                         accessibility=False)
        self.heads = heads
        self._host = None

    def _start_x_server(self):
        self._host = self._start_x_server_process(
            ["Xvfb", "-screen", "0", "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
            "xvfb-host")
        # Started with DISPLAY naming the host, whose windows it draws its screens in.
        argv = ["Xephyr", "-nolisten", "tcp", "-noreset"]
        if len(self.heads) > 1:
            argv.append("+xinerama")
        left = 0
        for width, height in self.heads:
            argv += ["-origin", "%d,0" % left, "-screen", "%dx%d" % (width, height)]
            left += width
        self._xvfb = self._start_x_server_process(argv, "xephyr")

    def _display_servers(self):
        # The server the programs draw on comes last.
        return [self._host, self._xvfb]

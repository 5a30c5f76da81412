"""A display, and a bus socket, that accept connections and never answer, as a wedged X server, a
stalled forwarded display or a wedged bus daemon does."""
import socket
import threading


class _SilentListener:
    """Accepts every connection on its listening socket, holds it open and never sends a byte."""

    def __init__(self):
        self._listener = None
        self._held = []

    def _serve(self, listener):
        listener.listen(16)
        self._listener = listener
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self._held.append(connection)

    def connections(self):
        return len(self._held)

    def __exit__(self, *exc):
        self._listener.close()
        for connection in self._held:
            connection.close()


class SilentXDisplay(_SilentListener):
    """Listens where X clients look for display :N (Linux's abstract socket) and accepts every
    connection without ever sending a byte. Use as a context manager; .display is the DISPLAY value."""

    def __init__(self):
        super().__init__()
        self.display = None

    def __enter__(self):
        # Abstract sockets are shared by the whole machine: take the first free number from a high one.
        for number in range(4700, 4800):
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                listener.bind("\0/tmp/.X11-unix/X%d" % number)
            except OSError:
                listener.close()
                continue
            self.display = ":%d" % number
            self._serve(listener)
            return self
        raise RuntimeError("no free display number for the silent display")


class SilentSocket(_SilentListener):
    """A unix socket at path that accepts every connection and never sends a byte, as a bus whose
    daemon is wedged does. Use as a context manager; .address is its D-Bus address."""

    def __init__(self, path):
        super().__init__()
        self.path = str(path)
        self.address = "unix:path=" + self.path

    def __enter__(self):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.path)
        self._serve(listener)
        return self


"""A display, and a bus socket, that accept connections and never answer, as a wedged X server, a
stalled forwarded display or a wedged bus daemon does."""
import socket
import threading


class SilentXDisplay:
    """Listens where X clients look for display :N (Linux's abstract socket) and accepts every
    connection without ever sending a byte. Use as a context manager; .display is the DISPLAY value."""

    def __init__(self):
        self._listener = None
        self._held = []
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
            listener.listen(16)
            self._listener, self.display = listener, ":%d" % number
            threading.Thread(target=self._accept, daemon=True).start()
            return self
        raise RuntimeError("no free display number for the silent display")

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


class SilentSocket:
    """A unix socket at path that accepts every connection and never sends a byte, as a bus whose
    daemon is wedged does. Use as a context manager; .address is its D-Bus address."""

    def __init__(self, path):
        self.path = str(path)
        self.address = "unix:path=" + self.path
        self._listener = None
        self._held = []

    def __enter__(self):
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()
        return self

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

"""Buses of a few lines, each answering every connection in a dialect that is not a D-Bus handshake
a client can go through, and then holding the connection open without another word."""
import socket
import struct
import threading
import time

ACCEPTED = b"OK 0123456789abcdef0123456789abcdef\r\n"


def _method_return(reply_serial, name=b":1.1"):
    """A little-endian method return of protocol 1 to reply_serial, with one string (a unique name)."""
    body = struct.pack("<I", len(name)) + name + b"\0"
    # REPLY_SERIAL (5) of type u, then SIGNATURE (8) of type g: "s".
    fields = struct.pack("<BBBBI", 5, 1, ord("u"), 0, reply_serial) + struct.pack("<7B", 8, 1, ord("g"), 0, 1, ord("s"), 0)
    header = struct.pack("<cBBBIII", b"l", 2, 0, 1, len(body), 1, len(fields))
    return header + fields + b"\0" * (-(len(header) + len(fields)) % 8) + body


def _read_login(connection):
    received = b""
    while b"\r\n" not in received:
        chunk = connection.recv(256)
        if not chunk:
            raise OSError("closed")
        received += chunk


def another_protocol(connection):
    connection.sendall(b"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n")


def garbage_after_the_login(connection):
    _read_login(connection)
    connection.sendall(ACCEPTED + b"\xff" * 64)


def huge_body_after_the_login(connection):
    _read_login(connection)
    # A method return to serial 1 that announces a body of 16 MiB.
    connection.sendall(ACCEPTED + struct.pack("<cBBBIII", b"l", 2, 0, 1, 16 << 20, 1, 0))


def one_byte_every_tenth_of_a_second(connection):
    """A whole, correct handshake (the login accepted, Hello answered), one byte at a time."""
    _read_login(connection)
    for byte in ACCEPTED + _method_return(1):
        connection.sendall(bytes([byte]))
        time.sleep(0.1)


class FakeBus:
    """Listens on a unix socket at path, or with path None on a tcp port of the loopback, and runs
    the dialect on each connection in a thread of its own; the dialect None never says a word. Use
    as a context manager; .address is its D-Bus address."""

    def __init__(self, dialect, path=None):
        self.dialect, self.path = dialect, path
        self.address = None
        self._listener = None
        self._held = []

    def __enter__(self):
        if self.path is None:
            self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self._listener.bind(("127.0.0.1", 0))
            self.address = "tcp:host=127.0.0.1,port=%d" % self._listener.getsockname()[1]
        else:
            self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self._listener.bind(str(self.path))
            self.address = "unix:path=%s" % self.path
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
            if self.dialect is not None:
                threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        try:
            self.dialect(connection)
        except OSError:
            pass

    def __exit__(self, *exc):
        self._listener.close()
        for connection in self._held:
            connection.close()


TCP_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>tcp:host=127.0.0.1,bind=127.0.0.1,port=0</listen>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

"""Render's Composite requests of a process as the X server receives them, counted through the
RECORD extension (python3-xlib): what it draws, also into a window that shows nowhere."""
import threading

from Xlib import display as xdisplay
from Xlib.ext import record, res

RENDER_COMPOSITE = 8  # the Render extension's minor opcode of Composite


def connections_of(display_name, pid, except_owner_of=None):
    """The resource id bases of the process's connections to the X server (X-Resource), without
    the one that made the window `except_owner_of`."""
    connection = xdisplay.Display(display_name)
    try:
        ids = connection.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}]).ids
        owner = None
        if except_owner_of is not None:
            owner = except_owner_of & ~connection.display.info.resource_id_mask
        return [entry.spec.client for entry in ids
                if entry.spec.mask & res.LocalClientPIDMask and list(entry.value) == [pid]
                and entry.spec.client != owner]
    finally:
        connection.close()


class CompositeCounter:
    """Counts the Render composites of the given connections (their resource id bases)."""

    def __init__(self, display_name, connections):
        self._control = xdisplay.Display(display_name)
        self._data = xdisplay.Display(display_name)
        self._render = self._control.query_extension("RENDER").major_opcode
        self._context = self._control.record_create_context(0, list(connections), [{
            "core_requests": (0, 0), "core_replies": (0, 0),
            "ext_requests": (self._render, self._render, RENDER_COMPOSITE, RENDER_COMPOSITE),
            "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0), "device_events": (0, 0),
            "errors": (0, 0), "client_started": False, "client_died": False}])
        self._control.sync()
        self._lock = threading.Lock()
        self._count = 0
        self._thread = threading.Thread(target=self._data.record_enable_context,
                                        args=(self._context, self._intercepted), daemon=True)
        self._thread.start()

    def _intercepted(self, reply):
        if reply.category != record.FromClient:
            return
        # A reply may carry several requests, each as long as its length field says.
        data, offset, found = reply.data, 0, 0
        while offset + 4 <= len(data):
            length = int.from_bytes(data[offset + 2:offset + 4], "little") * 4
            if data[offset] == self._render and data[offset + 1] == RENDER_COMPOSITE:
                found += 1
            if length == 0:
                break
            offset += length
        with self._lock:
            self._count += found

    def count(self):
        with self._lock:
            return self._count

    def close(self):
        self._control.record_disable_context(self._context)
        self._control.sync()
        self._thread.join(10)
        self._control.record_free_context(self._context)
        self._control.close()
        self._data.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

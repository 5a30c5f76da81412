"""A minimal window manager that is slow to take a window's withdrawal, as a real one is on a loaded
machine, and that writes down whether a map request for the window was already waiting by the time
it had let the window go. It lists a window named as a panel that lists only new windows, so
that a window being listed is mapped afresh.

Usage: python3 slow_window_manager.py LOG"""
import sys
import time

from Xlib import X, Xatom, display

# How long it takes for a withdrawal: a program that maps again without waiting has sent its map
# request long before.
WITHDRAWAL_SECONDS = 1.0


def main(log_path):
    connection = display.Display()
    root = connection.screen().root
    atom = connection.intern_atom
    root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    check = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    for holder in (root, check):
        holder.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    # A client of the class of a panel that lists only windows new to it, so that a window being
    # listed is managed afresh.
    panel = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    panel.set_wm_class("budgie-panel", "Budgie-panel")
    managed = [panel.id]
    log = open(log_path, "a", buffering=1)

    def publish():
        root.change_property(atom("_NET_CLIENT_LIST"), Xatom.WINDOW, 32, managed)

    def manage(window):
        log.write("manage %d\n" % window.id)
        managed.append(window.id)
        window.change_property(atom("WM_STATE"), atom("WM_STATE"), 32, [1, 0])
        publish()
        window.map()

    publish()
    connection.sync()
    while True:
        event = connection.next_event()
        if event.type == X.MapRequest:
            if event.window.id not in managed:
                manage(event.window)
            else:
                log.write("map again %d\n" % event.window.id)
                event.window.map()
        elif event.type == X.ConfigureRequest:
            event.window.configure(x=event.x, y=event.y, width=event.width, height=event.height)
        elif event.type == X.UnmapNotify and event.window.id in managed:
            time.sleep(WITHDRAWAL_SECONDS)
            # What was asked before the window is let go: a map request among it came too early.
            connection.sync()
            waiting = [connection.next_event() for _ in range(connection.pending_events())]
            early = any(queued.type == X.MapRequest and queued.window.id == event.window.id for queued in waiting)
            managed.remove(event.window.id)
            event.window.delete_property(atom("WM_STATE"))
            publish()
            connection.sync()
            log.write("withdrawn %d%s\n" % (event.window.id, ", mapped before" if early else ""))
            for queued in waiting:
                if queued.type == X.MapRequest and queued.window.id not in managed:
                    manage(queued.window)
        connection.flush()


if __name__ == "__main__":
    main(sys.argv[1])

#include "platform/gtk/startup/DisplayLossWatch.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <wayland-client.h>

#include <poll.h>

#include <cstdlib>
#include <utility>

namespace kestrova::platform::gtk {
namespace {

// Xlib's input/output error handler takes no context, so the one watch lives here.
std::function<void()>& lostHandler() {
    static std::function<void()> handler;
    return handler;
}

[[noreturn]] void lost() {
    if (lostHandler()) lostHandler()();
    // The handler ends the process; this is for a handler that forgot to.
    std::_Exit(1);
}

int xInputOutputError(Display*) { lost(); }

// A source of a higher priority than GDK's events that is ready once the compositor's socket
// has hung up. GLib neither prepares nor checks sources of a lower priority once one of a
// higher priority is ready, so GDK's source, which ends the process when it reads or flushes
// on a dead socket, does not run first.
struct HangUpSource {
    GSource source;
    GPollFD socket;
};

bool hungUp(int fd) {
    pollfd descriptor{fd, 0, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR)) != 0;
}

gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    // Also asked here, before the loop blocks: GDK's preparation flushes to the socket.
    return hungUp(reinterpret_cast<HangUpSource*>(source)->socket.fd);
}

gboolean check(GSource* source) {
    return (reinterpret_cast<HangUpSource*>(source)->socket.revents & (G_IO_HUP | G_IO_ERR)) != 0;
}

gboolean dispatch(GSource*, GSourceFunc, gpointer) { lost(); }

GSourceFuncs hangUpFuncs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

void watchWaylandSocket(GdkDisplay* display) {
    wl_display* wayland = gdk_wayland_display_get_wl_display(display);
    if (!wayland) return;
    GSource* source = g_source_new(&hangUpFuncs, sizeof(HangUpSource));
    auto* hangUp = reinterpret_cast<HangUpSource*>(source);
    hangUp->socket.fd = wl_display_get_fd(wayland);
    hangUp->socket.events = G_IO_HUP | G_IO_ERR;
    hangUp->socket.revents = 0;
    g_source_add_poll(source, &hangUp->socket);
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_name(source, "kestrova display loss");
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

} // namespace

void watchForDisplayLoss(GdkDisplay* display, std::function<void()> displayWasLost) {
    lostHandler() = std::move(displayWasLost);
    if (GDK_IS_X11_DISPLAY(display)) {
        XSetIOErrorHandler(xInputOutputError);
    } else if (GDK_IS_WAYLAND_DISPLAY(display)) {
        watchWaylandSocket(display);
    }
}

} // namespace kestrova::platform::gtk

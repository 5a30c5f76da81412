// Tells of each change of one property of the root window (_NET_CURRENT_DESKTOP,
// _NET_SHOWING_DESKTOP and the like). Those changes reach GDK's event filters only; all watches of
// a root window share one filter there, installed with the first and removed with the last.
// Main thread only.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <functional>

namespace kestrova::platform::gtk {

class RootPropertyWatch {
public:
    // `changed` is called from the event's handling; it may make or end other watches, not itself.
    RootPropertyWatch(GdkWindow* root, const char* property, std::function<void()> changed);
    ~RootPropertyWatch();
    RootPropertyWatch(const RootPropertyWatch&) = delete;
    RootPropertyWatch& operator=(const RootPropertyWatch&) = delete;

private:
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer root);

    GdkWindow* root_;
    Atom atom_;
    std::function<void()> changed_;
};

} // namespace kestrova::platform::gtk

/*
 * Keeps three flags about a toplevel window (unmapped, iconified, on another workspace) and runs a
 * callback when they may have changed. GTK signals drive the first two. On X11 the third compares
 * a property of the toplevel with one of the root window, and a change to either leads to the same
 * comparison. Map, unmap and state events always run the callback; a property change does so only
 * when the result flips.
 */
#include "platform/gtk/widgets/ToplevelWatch.h"

#include "platform/gtk/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <utility>

namespace kestrova::platform::gtk {

ToplevelWatch::ToplevelWatch(GtkWidget* toplevel, std::function<void()> changed)
    : toplevel_(toplevel), changed_(std::move(changed)) {
    handlers_[0] = g_signal_connect(toplevel, "map-event", G_CALLBACK(mapped), this);
    handlers_[1] = g_signal_connect(toplevel, "unmap-event", G_CALLBACK(unmappedEvent), this);
    handlers_[2] = g_signal_connect(toplevel, "window-state-event", G_CALLBACK(stateChanged), this);
    handlers_[3] = g_signal_connect(toplevel, "property-notify-event", G_CALLBACK(propertyChanged), this);
    GdkWindow* window = gtk_widget_get_window(toplevel);
    // The signals report only later changes, so a window already minimised has to be noticed here.
    iconified_ = window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (window && GDK_IS_X11_WINDOW(window)) {
        // The present mask is kept because setting events replaces it; without the added bit no
        // property-notify-event would arrive.
        gdk_window_set_events(window,
                              static_cast<GdkEventMask>(gdk_window_get_events(window) | GDK_PROPERTY_CHANGE_MASK));
        currentWorkspace_ = std::make_unique<RootPropertyWatch>(
            gdk_screen_get_root_window(gdk_window_get_screen(window)), "_NET_CURRENT_DESKTOP",
            [this] { workspacesMayHaveChanged(); });
    }
    onOtherWorkspace_ = onOtherWorkspace();
}

ToplevelWatch::~ToplevelWatch() {
    // The handlers hold a bare pointer to this object, so they must go first, while the toplevel
    // is still alive.
    for (const gulong handler : handlers_) g_signal_handler_disconnect(toplevel_, handler);
}

// Whether the window manager keeps the toplevel on a workspace other than the one shown. A window
// on every workspace (0xffffffff), or one without either property, counts as shown.
bool ToplevelWatch::onOtherWorkspace() const {
    GdkWindow* window = gtk_widget_get_window(toplevel_);
    if (!window || !GDK_IS_X11_WINDOW(window)) return false;
    GdkDisplay* display = gdk_window_get_display(window);
    const std::optional<unsigned long> workspace =
        propertyItem(display, GDK_WINDOW_XID(window), "_NET_WM_DESKTOP", XA_CARDINAL);
    const std::optional<unsigned long> current =
        propertyItem(display, DefaultRootWindow(GDK_WINDOW_XDISPLAY(window)), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    return workspace && current && *workspace != 0xffffffffUL && *workspace != *current;
}

gboolean ToplevelWatch::mapped(GtkWidget*, GdkEvent*, gpointer data) {
    auto* watch = static_cast<ToplevelWatch*>(data);
    watch->unmapped_ = false;
    // Stored directly, since the callback below runs in any case.
    watch->onOtherWorkspace_ = watch->onOtherWorkspace();
    watch->changed_();
    return FALSE;
}

gboolean ToplevelWatch::unmappedEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto* watch = static_cast<ToplevelWatch*>(data);
    watch->unmapped_ = true;
    watch->changed_();
    return FALSE;
}

gboolean ToplevelWatch::stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* watch = static_cast<ToplevelWatch*>(data);
    watch->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    watch->changed_();
    return FALSE;
}

void ToplevelWatch::workspacesMayHaveChanged() {
    const bool other = onOtherWorkspace();
    // For a window on workspace 2, a switch from 0 to 1 leaves it hidden: true stays true, and no
    // callback runs.
    if (other == onOtherWorkspace_) return;
    onOtherWorkspace_ = other;
    changed_();
}

gboolean ToplevelWatch::propertyChanged(GtkWidget*, GdkEventProperty* event, gpointer data) {
    // Atoms are interned, so comparing them is enough to pass over other properties, such as the
    // title.
    if (event->atom == gdk_atom_intern_static_string("_NET_WM_DESKTOP")) {
        static_cast<ToplevelWatch*>(data)->workspacesMayHaveChanged();
    }
    return FALSE;
}

} // namespace kestrova::platform::gtk

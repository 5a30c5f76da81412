// Being listed in task lists: the skip states dropped, and where a panel lists only windows it sees
// managed for the first time, the window withdrawn and mapped afresh under a picture of itself.
#include "platform/gtk/window/GtkWindowPeer.h"

#include "platform/gtk/window/WindowManagerQueries.h"
#include "platform/gtk/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

void GtkWindowPeer::activationPolicyDidChange() {
    if (!window_) return;
    const gboolean skip = settings_->activationPolicy != ActivationPolicy::regular;
    // While the window is mapped this asks the window manager, which some panels follow.
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), skip);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), skip);
    if (skip || !mappedUnlisted_) return;
    mappedUnlisted_ = false;
    GdkWindow* native = gtk_widget_get_window(window_);
    if (!native || !GDK_IS_X11_WINDOW(native)) return;
    // With no window manager the request above reached no one.
    if (!windowManagerRunning(native)) {
        writeListedState(native);
        return;
    }
    // Some panels list only windows that are new to them: for them the window is managed afresh.
    // Everywhere else it stays as it is, with the keyboard focus where it was.
    if (!panelListsOnlyNewWindows(native)) return;
    managedAfreshPending_ = true;
    manageAfreshWhenShown();
}

void GtkWindowPeer::manageAfreshWhenShown() {
    if (!managedAfreshPending_) return;
    GdkWindow* native = gtk_widget_get_window(window_);
    // Without a window manager there is no list of windows for a panel to show.
    if (!native || !GDK_IS_X11_WINDOW(native) || !gtk_widget_get_visible(window_) || !windowManagerRunning(native)) {
        managedAfreshPending_ = false;
        stopWatchingShowingDesktop();
        return;
    }
    // Not while the window manager keeps it iconified (minimized, or hidden while the desktop is
    // shown): metacity, marco and muffin would keep a window mapped then hidden even after the
    // desktop mode ends. It comes here again when it is shown.
    if ((gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0) return;
    // KWin 6 leaves the windows it puts away for the desktop mapped and normal, and a window
    // mapped meanwhile ends the mode: the map waits for the mode's end on the root window.
    if (showingDesktop(native)) {
        watchShowingDesktop(native);
        return;
    }
    stopWatchingShowingDesktop();
    managedAfreshPending_ = false;
    // Once the window has drawn what it shows now, and its texts have been announced (a withdrawn
    // window's labels are not): that is what the cover shows while it is away.
    waitForPaint_ = true;
    GdkFrameClock* clock = gdk_window_get_frame_clock(native);
    afterPaintClock_ = clock;
    afterPaintHandler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void GtkWindowPeer::onAfterPaint(GdkFrameClock* clock, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    g_signal_handler_disconnect(clock, peer->afterPaintHandler_);
    peer->afterPaintHandler_ = 0;
    peer->afterPaintClock_ = nullptr;
    if (!peer->waitForPaint_) return;
    peer->waitForPaint_ = false;
    // After the announcements, which go out at the default idle priority.
    peer->withdrawSource_ = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer self) -> gboolean {
            auto* windowPeer = static_cast<GtkWindowPeer*>(self);
            windowPeer->withdrawSource_ = 0;
            windowPeer->withdrawUnderCover();
            return G_SOURCE_REMOVE;
        },
        peer, nullptr);
}

void GtkWindowPeer::withdrawUnderCover() {
    GdkWindow* native = gtk_widget_get_window(window_);
    if (!native || !gtk_widget_get_visible(window_)) return;
    // The user was looking at it: it takes the focus back once it is mapped again.
    refocusAfterFreshMap_ = gtk_window_is_active(GTK_WINDOW(window_));
    showCover(native);
    // However the fresh map ends, the cover goes: at the latest once the window manager has had as
    // long as it is waited for.
    hideCoverLater(withdrawalWaitMilliseconds + coverHoldMilliseconds);
    // Withdrawn, and mapped again where it was (a window manager would otherwise place it anew:
    // xfwm4 centres it below its panel) once the window manager has let it go. Mapped at once, the
    // map can reach the window manager before it is done with the withdrawal, or the withdrawal
    // and the new map show in one change of its list of windows, which panels take for the same
    // window still there.
    gtk_window_get_position(GTK_WINDOW(window_), &withdrawnAt_.x, &withdrawnAt_.y);
    withdrawnForFreshMap_ = native;
    gdk_window_add_filter(native, onWithdrawnWindowEvent, this);
    clientListWatch_ = std::make_unique<RootPropertyWatch>(gdk_screen_get_root_window(gdk_window_get_screen(native)),
                                                           "_NET_CLIENT_LIST", [this] { withdrawalMayHaveEnded(); });
    // A window manager that never says so is waited for no longer than this.
    callLater<&GtkWindowPeer::withdrawalSource_, &GtkWindowPeer::mapAfterWithdrawal>(withdrawalWaitMilliseconds);
    mappingAfresh_ = true;
    gtk_widget_hide(window_);
    // One that never took the window in (no WM_STATE on it) has nothing to let go.
    if (windowManagerLetGo()) mapAfterWithdrawal();
}

bool GtkWindowPeer::windowManagerLetGo() const {
    GdkWindow* native = withdrawnForFreshMap_;
    GdkDisplay* display = gdk_window_get_display(native);
    const ::Window xid = GDK_WINDOW_XID(native);
    // It takes the window off its list and marks it withdrawn or takes the mark away.
    const std::vector<unsigned long> managed =
        propertyItems(display, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(native))),
                      "_NET_CLIENT_LIST", XA_WINDOW, 4096);
    if (std::find(managed.begin(), managed.end(), xid) != managed.end()) return false;
    const std::optional<unsigned long> state =
        propertyItem(display, xid, "WM_STATE", gdk_x11_get_xatom_by_name_for_display(display, "WM_STATE"));
    return state.value_or(WithdrawnState) == WithdrawnState;
}

GdkFilterReturn GtkWindowPeer::onWithdrawnWindowEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type == PropertyNotify && peer->withdrawnForFreshMap_ &&
        event->xproperty.atom ==
            gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(peer->withdrawnForFreshMap_), "WM_STATE")) {
        peer->withdrawalMayHaveEnded();
    }
    return GDK_FILTER_CONTINUE;
}

void GtkWindowPeer::withdrawalMayHaveEnded() {
    if (!withdrawnForFreshMap_ || mapAfterWithdrawalSource_ != 0 || !windowManagerLetGo()) return;
    // Mapped out of the event's handling, where the watches end, and not at once: a panel that
    // reads the list of windows only after the new map has put the window back on it finds the
    // same window still there, and does not list it (lxqt-panel, on a loaded machine). Meanwhile
    // the cover shows it.
    callLater<&GtkWindowPeer::mapAfterWithdrawalSource_, &GtkWindowPeer::mapAfterWithdrawal>(withdrawnMilliseconds);
}

void GtkWindowPeer::stopWaitingForWithdrawal() {
    if (withdrawalSource_ != 0) g_source_remove(withdrawalSource_);
    withdrawalSource_ = 0;
    if (mapAfterWithdrawalSource_ != 0) g_source_remove(mapAfterWithdrawalSource_);
    mapAfterWithdrawalSource_ = 0;
    clientListWatch_.reset();
    if (!withdrawnForFreshMap_) return;
    gdk_window_remove_filter(withdrawnForFreshMap_, onWithdrawnWindowEvent, this);
    withdrawnForFreshMap_ = nullptr;
}

void GtkWindowPeer::mapAfterWithdrawal() {
    GdkWindow* native = withdrawnForFreshMap_;
    stopWaitingForWithdrawal();
    if (!native || gtk_widget_get_visible(window_)) return;
    // With a user time of 0, so that no window manager hands it the focus the user is typing with;
    // with the present time where the user was typing in it, so that it gets the focus back.
    gtk_window_move(GTK_WINDOW(window_), withdrawnAt_.x, withdrawnAt_.y);
    gdk_x11_window_set_user_time(native, refocusAfterFreshMap_ ? gdk_x11_get_server_time(native) : 0);
    // Shown again, a window with nothing focused gives the focus to its first button at once, before
    // a screen reader has taken the announcement of why the button is there: the button's own
    // wait for the focus decides.
    const bool focusless = gtk_window_get_focus(GTK_WINDOW(window_)) == nullptr;
    gtk_widget_show(window_);
    if (focusless) gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
}

// The cover: a picture of the window, in a window of our own that no window manager takes in,
// stacked just above the window where it is. While the window is withdrawn and mapped again
// under it, and while a compositing manager animates that as a close and an open, the screen
// keeps showing the window.
void GtkWindowPeer::showCover(GdkWindow* native) {
    hideCover();
    GdkDisplay* display = gdk_window_get_display(native);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const ::Window xid = GDK_WINDOW_XID(native);
    const int scale = gdk_window_get_scale_factor(native);
    const int width = gdk_window_get_width(native) * scale;
    const int height = gdk_window_get_height(native) * scale;
    if (width <= 0 || height <= 0) return;
    GdkVisual* gdkVisual = gdk_window_get_visual(native);
    Visual* visual = gdk_x11_visual_get_xvisual(gdkVisual);
    const int depth = gdk_visual_get_depth(gdkVisual);
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(native)));

    gdk_x11_display_error_trap_push(display);
    int x = 0;
    int y = 0;
    ::Window child = None;
    XTranslateCoordinates(xdisplay, xid, root, 0, 0, &x, &y, &child);
    const ::Window above = topAncestor(xdisplay, xid);

    // The window's content drawn again, as it is now, into a pixmap that the X server paints the
    // cover with by itself.
    coverPixmap_ = XCreatePixmap(xdisplay, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                 static_cast<unsigned>(depth));
    cairo_surface_t* surface = cairo_xlib_surface_create(xdisplay, coverPixmap_, visual, width, height);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    gtk_widget_draw(window_, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    coverColormap_ = XCreateColormap(xdisplay, root, visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = coverPixmap_;
    attributes.border_pixel = 0;
    attributes.colormap = coverColormap_;
    cover_ = XCreateWindow(xdisplay, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           depth, InputOutput, visual,
                           CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
    XWindowChanges changes{};
    changes.sibling = above;
    changes.stack_mode = Above;
    XConfigureWindow(xdisplay, cover_, CWSibling | CWStackMode, &changes);
    XMapWindow(xdisplay, cover_);
    XFlush(xdisplay);
    gdk_x11_display_error_trap_pop_ignored(display);
}

void GtkWindowPeer::hideCoverLater(guint milliseconds) {
    if (cover_ == None) return;
    if (coverSource_ != 0) g_source_remove(coverSource_);
    callLater<&GtkWindowPeer::coverSource_, &GtkWindowPeer::hideCover>(milliseconds);
}

void GtkWindowPeer::hideCover() {
    if (coverSource_ != 0) g_source_remove(coverSource_);
    coverSource_ = 0;
    if (cover_ == None && coverPixmap_ == None) return;
    GdkDisplay* display = gtk_widget_get_display(window_);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    if (cover_ != None) XDestroyWindow(xdisplay, cover_);
    if (coverPixmap_ != None) XFreePixmap(xdisplay, coverPixmap_);
    if (coverColormap_ != None) XFreeColormap(xdisplay, coverColormap_);
    XFlush(xdisplay);
    gdk_x11_display_error_trap_pop_ignored(display);
    cover_ = None;
    coverPixmap_ = None;
    coverColormap_ = None;
}

void GtkWindowPeer::watchShowingDesktop(GdkWindow* native) {
    if (showingDesktopWatch_) return;
    // Looked at again out of the event's handling, where the watch may end.
    showingDesktopWatch_ = std::make_unique<RootPropertyWatch>(
        gdk_screen_get_root_window(gdk_window_get_screen(native)), "_NET_SHOWING_DESKTOP",
        [this] { scheduleManageAfresh(); });
}

void GtkWindowPeer::stopWatchingShowingDesktop() { showingDesktopWatch_.reset(); }

void GtkWindowPeer::scheduleManageAfresh() {
    if (!managedAfreshPending_ || manageAfreshSource_ != 0) return;
    callLater<&GtkWindowPeer::manageAfreshSource_, &GtkWindowPeer::manageAfreshWhenShown>(0);
}

template <guint GtkWindowPeer::*source, void (GtkWindowPeer::*method)()>
void GtkWindowPeer::callLater(guint milliseconds) {
    const GSourceFunc call = [](gpointer peer) -> gboolean {
        auto* self = static_cast<GtkWindowPeer*>(peer);
        self->*source = 0;
        (self->*method)();
        return G_SOURCE_REMOVE;
    };
    this->*source = milliseconds == 0 ? g_idle_add(call, this) : g_timeout_add(milliseconds, call, this);
}
} // namespace kestrova::platform::gtk

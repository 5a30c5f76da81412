// The window's size at the text scale and its place on the screen: centred on the work area of a
// head, kept inside it as the text scale or the heads change.
#include "platform/gtk/window/GtkWindowPeer.h"

#include "platform/gtk/window/FixedSizeEventBox.h"
#include "platform/gtk/window/ScreenQueries.h"
#include "platform/screen/WindowPlacement.h"

#include <gdk/gdkx.h>

#include <cmath>

namespace kestrova::platform::gtk {

void GtkWindowPeer::textScaleDidChange() {
    if (!window_) return;
    // A window on screen keeps its centre where it is while it grows or shrinks, as far as its
    // work area lets it.
    const bool shown = gtk_widget_get_visible(window_);
    screen::ScreenPoint centre;
    if (shown) centre = windowCentre();
    const int width = scaledWidth();
    const int height = scaledHeight();
    fixedSizeEventBoxSetSize(background_, width, height);
    binding_.textScaleDidChange();
    gtk_widget_set_size_request(window_, width, height);
    if (shown) {
        const screen::ScreenPoint origin = screen::keptInside(workAreaHolding(centre), centre, width, height);
        moveOnceResized(origin, width, height);
    }
}

void GtkWindowPeer::moveOnceResized(screen::ScreenPoint origin, int width, int height) {
    int currentWidth = 0;
    int currentHeight = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &currentWidth, &currentHeight);
    if (currentWidth == width && currentHeight == height) {
        pendingMove_.reset();
        gtk_window_move(GTK_WINDOW(window_), origin.x, origin.y);
        return;
    }
    // GTK moves a mapped window at once but resizes it later, with a request that still holds the
    // old position; window managers that honour that (mutter, KWin, metacity, marco, muffin) would
    // put the window back where it was, or further. So the move waits for the new size.
    pendingMove_ = PendingMove{origin, width, height};
}

gboolean GtkWindowPeer::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    if (const auto move = peer->pendingMove_; move && event->width == move->width && event->height == move->height) {
        peer->pendingMove_.reset();
        gtk_window_move(GTK_WINDOW(peer->window_), move->origin.x, move->origin.y);
    }
    return FALSE;
}

void GtkWindowPeer::screenDidChange() {
    if (!window_ || !onX11_ || !gtk_widget_get_visible(window_)) return;
    // GDK also reports changes that leave the heads the window is centred among as they were: on
    // an X server that knows its heads only by Xinerama, GDK's one monitor shrinks from the whole
    // screen to the first head just after the window is mapped. Centring again then would go by
    // wherever the focus is at that moment: while the window manager hands it over to the new
    // window no window is active, and the pointer, on another head perhaps, would decide.
    if (screenLayout(gtk_widget_get_display(window_)) == centredOnLayout_) return;
    moveToCenter();
}

double GtkWindowPeer::textScaleThatFits(double desktopScale) const {
    if (contentSize_.width <= 0 || contentSize_.height <= 0) return desktopScale;
    GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
    if (!display) return desktopScale;
    if (!GDK_IS_X11_DISPLAY(display)) {
        // The compositor places the window and tells no position: the monitor it shows on, else
        // the primary one, where it will most likely go.
        GdkWindow* native = window_ ? gtk_widget_get_window(window_) : nullptr;
        GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
        if (!monitor) monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        if (!monitor) return desktopScale;
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        return screen::fittedTextScale(desktopScale, contentSize_, toScreenArea(area));
    }
    const screen::ScreenArea area = window_ && gtk_widget_get_visible(window_) ? workAreaHolding(windowCentre())
                                                                        : workAreaAt(display, centringPoint());
    return screen::fittedTextScale(desktopScale, contentSize_, area);
}

screen::ScreenPoint GtkWindowPeer::windowCentre() const {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return {x + width / 2, y + height / 2};
}

screen::ScreenPoint GtkWindowPeer::centringPoint() const {
    // Where the user is at work: the active window (ours too, once it is), else the pointer. A
    // window of ours that lies off every monitor (the screen shrank under it) points nowhere.
    GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
    if (const auto active = activeWindowCentre(display); active && onSomeMonitor(display, *active)) return *active;
    if (const auto pointer = pointerPosition(display)) return *pointer;
    return {};
}

screen::ScreenArea GtkWindowPeer::workAreaHolding(screen::ScreenPoint centre) const {
    GdkDisplay* display = gtk_widget_get_display(window_);
    return workAreaAt(display, onSomeMonitor(display, centre) ? centre : centringPoint());
}

int GtkWindowPeer::scaledWidth() const {
    return static_cast<int>(std::lround(contentSize_.width * settings_->textScale));
}

int GtkWindowPeer::scaledHeight() const {
    return static_cast<int>(std::lround(contentSize_.height * settings_->textScale));
}

void GtkWindowPeer::moveToCenter() {
    centredOnLayout_ = screenLayout(gtk_widget_get_display(window_));
    const screen::ScreenPoint origin =
        screen::centredIn(workAreaAt(gtk_widget_get_display(window_), centringPoint()), scaledWidth(), scaledHeight());
    if (gtk_widget_get_mapped(window_)) {
        moveOnceResized(origin, scaledWidth(), scaledHeight());
    } else {
        gtk_window_move(GTK_WINDOW(window_), origin.x, origin.y);
    }
}
} // namespace kestrova::platform::gtk

// The toplevel is made when the window is first ordered front, so everything the core set before
// (title, taskbar state, centring) is in place at the first map; its alpha is followed from then
// on. Its size and place, its listing in task lists and its fade are in the files beside this one.
#include "platform/gtk/window/GtkWindowPeer.h"

#include "platform/gtk/window/FixedSizeEventBox.h"
#include "platform/gtk/window/WindowManagerQueries.h"
#include "platform/gtk/widgets/IconRendering.h"
#include "platform/gtk/look/StyleSheet.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <memory>
#include <utility>

namespace kestrova::platform::gtk {
namespace {

// The size the window manager's icon is drawn from.
constexpr int windowIconSize = 64;

} // namespace

GtkWindowPeer::GtkWindowPeer(std::shared_ptr<SharedWindowState> settings)
    : settings_(std::move(settings)), binding_(settings_) {}

GtkWindowPeer::~GtkWindowPeer() {
    if (manageAfreshSource_ != 0) g_source_remove(manageAfreshSource_);
    if (withdrawSource_ != 0) g_source_remove(withdrawSource_);
    if (afterPaintHandler_ != 0) g_signal_handler_disconnect(afterPaintClock_, afterPaintHandler_);
    stopWatchingShowingDesktop();
    stopWaitingForWithdrawal();
    if (window_) hideCover();
    binding_.unbind();
    if (window_) {
        gtk_widget_destroy(window_);
        g_object_unref(window_);
    }
}

void GtkWindowPeer::center(Window&) {
    // Asked for before the window is first shown: it is centred as it is placed.
    centerRequested_ = true;
}

void GtkWindowPeer::orderFront(Window& window) {
    if (!window_) {
        // The text scale is fitted to the work area the window is about to be placed on before
        // anything is laid out at it.
        contentSize_ = window.contentRect().size;
        if (settings_->windowWillBePlaced) settings_->windowWillBePlaced();
        realize(window);
        if (centerRequested_ && onX11_) moveToCenter();
    }
    if (settings_->windowWillShow) {
        settings_->windowWillShow();
        // The labels were made before the fonts were handed over.
        binding_.fontMapsDidChange();
    }
    gtk_window_present(GTK_WINDOW(window_));
}

// Also while it is withdrawn to be mapped afresh.
bool GtkWindowPeer::isOnScreen() const {
    return window_ && (gtk_widget_get_visible(window_) || withdrawnForFreshMap_ != nullptr);
}

void GtkWindowPeer::activate() {
    if (!window_) return;
    // A timestamp from the X server lets window managers with focus-stealing prevention see the
    // request as current.
    GdkWindow* native = gtk_widget_get_window(window_);
    const guint32 timestamp = native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(window_), timestamp);
}

void GtkWindowPeer::requestAttention() {
    if (!window_) return;
    if (!onX11_) {
        // An activation request (xdg-activation). The user at work in another window, the token it
        // carries is not one the compositor honours: compositors that know the request mark the
        // window as demanding attention and leave the focus where it is (GNOME Shell, KWin). A
        // window that has the focus has no need of it.
        if (!gtk_window_is_active(GTK_WINDOW(window_))) gtk_window_present(GTK_WINDOW(window_));
        return;
    }
    gtk_window_set_urgency_hint(GTK_WINDOW(window_), TRUE);
    // A window being mapped afresh asks once it is mapped.
    if (!mappingAfresh_) askWindowManagerForAttention();
}

void GtkWindowPeer::askWindowManagerForAttention() {
    GdkWindow* native = gtk_widget_get_window(window_);
    if (!native || !GDK_IS_X11_WINDOW(native)) return;
    // GDK writes the hint only to a mapped window; the state is the window manager's to set on
    // a window it manages.
    gdk_window_set_urgency_hint(native, TRUE);
    changeWindowManagerState(native, StateChange::add, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (raisesWithoutFocus(gdk_window_get_screen(native))) gdk_window_raise(native);
}

void GtkWindowPeer::appearanceDidChange() { binding_.appearanceDidChange(); }

void GtkWindowPeer::realize(Window& window) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref(window_);
    onX11_ = GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_));
    GtkWindow* gtkWindow = GTK_WINDOW(window_);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), windowStyleClass);
    gtk_window_set_title(gtkWindow, window.title().c_str());

    // No title bar: the window has no decorations at all, and the window manager can neither
    // resize nor close it.
    gtk_window_set_decorated(gtkWindow, FALSE);
    gtk_window_set_resizable(gtkWindow, FALSE);
    gtk_window_set_deletable(gtkWindow, FALSE);
    contentSize_ = window.contentRect().size;
    // GTK holds a window that cannot be resized at no less than its default size and the largest
    // size it has had, unless the window has a size request of its own: then at its content's
    // size, so that it shrinks again with its text.
    gtk_widget_set_size_request(window_, scaledWidth(), scaledHeight());

    // Without a window manager these hints reach _NET_WM_STATE only when set before the first map.
    if (settings_->activationPolicy != ActivationPolicy::regular) {
        gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
        gtk_window_set_skip_pager_hint(gtkWindow, TRUE);
        mappedUnlisted_ = true;
    }

    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (gdk_screen_is_composited(screen)) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    }

    if (settings_->icon) {
        const int pixels = windowIconSize * gtk_widget_get_scale_factor(window_);
        if (GdkPixbuf* icon = renderIconPixbuf(*settings_->icon, pixels)) {
            gtk_window_set_icon(gtkWindow, icon);
            g_object_unref(icon);
        }
    }

    g_signal_connect(window_, "realize", G_CALLBACK(onRealize), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusIn), this);
    // Some window managers (KWin among them) minimize a window whatever its motif hints say, and a
    // minimized presenter would vanish with only Alt+Tab to bring it back: it comes straight back.
    g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(window_, "unmap-event", G_CALLBACK(onUnmap), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(onMap), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(onScaleFactor), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
    if (!onX11_) g_signal_connect(window_, "draw", G_CALLBACK(onDrawWithAlpha), this);

    // The background takes the presses that no control takes, to move the window by them.
    // It also holds the window at the content size: a long text ellipsizes instead of widening it.
    background_ = fixedSizeEventBoxNew(scaledWidth(), scaledHeight());
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(background_), FALSE);
    gtk_widget_add_events(background_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(background_, "button-press-event", G_CALLBACK(onBackgroundPress), this);
    gtk_container_add(GTK_CONTAINER(window_), background_);
    gtk_widget_show(background_);
    buildContent(window);
}

void GtkWindowPeer::buildContent(Window& window) {
    if (!window.contentView()) return;
    GtkWidget* content = binding_.build(*window.contentView(), gtk_widget_get_scale_factor(window_));
    gtk_container_add(GTK_CONTAINER(background_), content);
}

void GtkWindowPeer::onRealize(GtkWidget* widget, gpointer) {
    // The window manager may move the window, and do nothing else with it.
    GdkWindow* native = gtk_widget_get_window(widget);
    gdk_window_set_functions(native, GDK_FUNC_MOVE);
    // An undecorated window draws all of itself: without this a compositor that offers server-side
    // decorations (sway, for one) adds its title bar and border.
    if (GDK_IS_WAYLAND_WINDOW(native) && !gtk_window_get_decorated(GTK_WINDOW(widget))) {
        gdk_wayland_window_announce_csd(native);
    }
}

gboolean GtkWindowPeer::onDelete(GtkWidget*, GdkEvent*, gpointer) {
    // The window manager's close request is refused: the window ends with the program, and the
    // model owns it.
    return TRUE;
}

gboolean GtkWindowPeer::onFocusIn(GtkWidget* widget, GdkEvent*, gpointer) {
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    return FALSE;
}

void GtkWindowPeer::comeBackIfIconified() {
    GdkWindow* native = gtk_widget_get_window(window_);
    if (!native || !(gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) return;
    // Mapping the window again asks the window manager to show it. Unraised: a raise request is
    // an activation to some window managers (xfwm4), which would take the focus. The window
    // manager may mark the window hidden before it unmaps it; then the unmap brings us here again.
    if (GDK_IS_X11_WINDOW(native)) {
        if (showingDesktop(native)) return;
        changeWindowManagerState(native, StateChange::remove, "_NET_WM_STATE_HIDDEN");
        gdk_x11_window_set_user_time(native, 0);
    }
    gdk_window_show_unraised(native);
}

gboolean GtkWindowPeer::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    peer->comeBackIfIconified();
    // Shown again: a pending fresh map follows, out of this event's handling.
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0) peer->scheduleManageAfresh();
    return FALSE;
}

gboolean GtkWindowPeer::onMap(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    if (!peer->mappingAfresh_) return FALSE;
    // Managed afresh: the attention asked for before, or while it was being mapped, is asked again.
    peer->mappingAfresh_ = false;
    if (peer->refocusAfterFreshMap_) {
        peer->refocusAfterFreshMap_ = false;
        if (!gtk_window_is_active(GTK_WINDOW(widget))) peer->activate();
    } else if (gtk_window_get_urgency_hint(GTK_WINDOW(widget))) {
        peer->askWindowManagerForAttention();
    }
    // The cover goes once the window is drawn again and a compositing manager has shown it open.
    peer->hideCoverLater(coverHoldMilliseconds);
    return FALSE;
}

gboolean GtkWindowPeer::onUnmap(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowPeer*>(data)->comeBackIfIconified();
    return FALSE;
}

gboolean GtkWindowPeer::onBackgroundPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(peer->window_), static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time);
    return TRUE;
}

void GtkWindowPeer::onScaleFactor(GObject*, GParamSpec*, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    peer->binding_.scaleFactorDidChange(gtk_widget_get_scale_factor(peer->window_));
}

} // namespace kestrova::platform::gtk

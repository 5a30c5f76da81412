// The toplevel is made when the window is first ordered front, so everything the core set before
// (title, taskbar state, centring) is in place at the first map; its alpha is followed from then
// on. On Wayland, where the compositor ignores a toplevel's opacity, the window draws its content
// at the alpha itself.
#include "platform/gtk/window/GtkWindowPeer.h"

#include "platform/gtk/window/FixedSizeEventBox.h"
#include "platform/gtk/widgets/IconRendering.h"
#include "platform/gtk/look/StyleSheet.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/gtk/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <gdk/gdkwayland.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

enum class StateChange : long { remove = 0, add = 1 };

// Asks the window manager to change a state of a mapped window. Once a window is mapped its
// _NET_WM_STATE belongs to the window manager; with none running the request is lost.
void changeWindowManagerState(GdkWindow* window, StateChange change, const char* state) {
    GdkDisplay* display = gdk_window_get_display(window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(change);
    event.xclient.data.l[1] = static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, state));
    event.xclient.data.l[3] = 1; // the request comes from an application
    XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))),
               False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Whether the desktop is being shown: windows are put away for that at the user's request, which
// is no minimizing, and they come back when it ends.
bool showingDesktop(GdkWindow* window) {
    const std::optional<unsigned long> showing =
        propertyItem(gdk_window_get_display(window),
                     GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))), "_NET_SHOWING_DESKTOP",
                     XA_CARDINAL);
    return showing.value_or(0) != 0;
}

// Whether a window manager runs: it names its check window on the root window, and the check
// window names itself. A name left by one that has gone names a window that no longer exists.
bool windowManagerRunning(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    const auto named = [&](::Window holder) -> ::Window {
        return static_cast<::Window>(
            propertyItem(display, holder, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).value_or(None));
    };
    const ::Window checkWindow = named(GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))));
    return checkWindow != None && named(checkWindow) == checkWindow;
}

// Whether a panel runs that decides to list a window only when the window is first managed, and
// never looks at a dropped skip-taskbar state again: lxqt-panel, ukui-panel and budgie-panel, each
// a dock window of its own, and Cinnamon, whose panels are drawn by its window manager. The panels
// of the other desktops (xfce4-panel, mate-panel, Plasma's) follow the state as it changes.
bool panelListsOnlyNewWindows(GdkWindow* window) {
    GdkScreen* screen = gdk_window_get_screen(window);
    const char* manager = gdk_x11_screen_get_window_manager_name(screen);
    if (manager && std::strcmp(manager, "Mutter (Muffin)") == 0) return true;
    GdkDisplay* display = gdk_window_get_display(window);
    const std::vector<unsigned long> managed = propertyItems(
        display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), "_NET_CLIENT_LIST", XA_WINDOW, 4096);
    bool found = false;
    gdk_x11_display_error_trap_push(display);
    for (const unsigned long client : managed) {
        XClassHint hint{};
        if (!XGetClassHint(GDK_DISPLAY_XDISPLAY(display), static_cast<::Window>(client), &hint)) continue;
        for (const char* panel : {"lxqt-panel", "ukui-panel", "budgie-panel"}) {
            if (hint.res_name && std::strcmp(hint.res_name, panel) == 0) found = true;
        }
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (found) break;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
}

// Takes the listed states out of _NET_WM_STATE itself, where no window manager runs to be asked:
// one that starts later reads the property of the windows it takes in.
void writeListedState(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    const Atom unlisted[] = {gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                             gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_PAGER")};
    std::vector<unsigned long> kept;
    for (const unsigned long state : propertyItems(display, GDK_WINDOW_XID(window), "_NET_WM_STATE", XA_ATOM, 64)) {
        if (std::find(std::begin(unlisted), std::end(unlisted), state) == std::end(unlisted)) kept.push_back(state);
    }
    gdk_x11_display_error_trap_push(display);
    XChangeProperty(xdisplay, GDK_WINDOW_XID(window), property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The child of the root window that holds the window: its frame where the window manager gave it
// one.
::Window topAncestor(Display* display, ::Window window) {
    for (;;) {
        ::Window root = None;
        ::Window parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == None || parent == root) return window;
        window = parent;
    }
}

// Window managers measured to raise a window that asks for it without handing it the keyboard
// focus. Of the others some refuse and mark the window as demanding attention (metacity, mutter,
// KWin, marco, muffin) and some take the request for an activation (xfwm4), which would send the
// user's next keystrokes, a space or a return among them, to our buttons.
bool raisesWithoutFocus(GdkScreen* screen) {
    const char* name = gdk_x11_screen_get_window_manager_name(screen);
    return name && std::strcmp(name, "Openbox") == 0;
}

// The size the window manager's icon is drawn from.
constexpr int windowIconSize = 64;

std::optional<screen::ScreenPoint> pointerPosition(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    screen::ScreenPoint point;
    gdk_device_get_position(pointer, nullptr, &point.x, &point.y);
    return point;
}

// The centre of the window that the window manager names as active, where there is one.
std::optional<screen::ScreenPoint> activeWindowCentre(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
    std::optional<screen::ScreenPoint> centre;
    const std::optional<unsigned long> activeItem = propertyItem(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    gdk_x11_display_error_trap_push(display);
    if (activeItem) {
        const auto active = static_cast<::Window>(*activeItem);
        ::Window ignored = None;
        int x = 0;
        int y = 0;
        unsigned int width = 0;
        unsigned int height = 0;
        unsigned int border = 0;
        unsigned int depth = 0;
        if (active != None && XGetGeometry(xdisplay, active, &ignored, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(xdisplay, active, root, 0, 0, &x, &y, &ignored)) {
            centre = screen::ScreenPoint{x + static_cast<int>(width) / 2, y + static_cast<int>(height) / 2};
        }
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return centre;
}

// The distinct heads that Xinerama reports (mirrored ones count once).
std::vector<screen::ScreenArea> xineramaHeads(GdkDisplay* display) {
    std::vector<screen::ScreenArea> heads;
    if (!GDK_IS_X11_DISPLAY(display)) return heads;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XineramaQueryExtension(xdisplay, &eventBase, &errorBase) || !XineramaIsActive(xdisplay)) return heads;
    int count = 0;
    if (XineramaScreenInfo* screens = XineramaQueryScreens(xdisplay, &count)) {
        for (int i = 0; i < count; ++i) {
            const screen::ScreenArea head{screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height};
            if (std::find(heads.begin(), heads.end(), head) == heads.end()) heads.push_back(head);
        }
        XFree(screens);
    }
    return heads;
}

// The desktop's work area (_NET_WORKAREA of the current desktop); empty where no window manager
// sets one.
screen::ScreenArea desktopWorkArea(GdkDisplay* display) {
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
    const unsigned long desktop = propertyItem(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL).value_or(0);
    // A number no desktop can have (the property of a broken window manager) finds no area.
    if (desktop > 1024) return {};
    const std::vector<unsigned long> areas =
        propertyItems(display, root, "_NET_WORKAREA", XA_CARDINAL, 4 * static_cast<long>(desktop + 1));
    if (areas.size() < 4 * (desktop + 1)) return {};
    const unsigned long* area = &areas[4 * desktop];
    // x and y are signed 32-bit numbers in the property.
    return {static_cast<std::int32_t>(area[0]), static_cast<std::int32_t>(area[1]), static_cast<int>(area[2]),
            static_cast<int>(area[3])};
}

screen::ScreenArea toScreenArea(const GdkRectangle& rectangle) {
    return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

// The work area of the monitor that holds the point (else the nearest one). Where Xinerama knows
// more heads than GDK has monitors (an X server whose RandR does not know them, where GDK sees
// one monitor across the heads or only the first), the heads are the monitors.
screen::ScreenArea workAreaAt(GdkDisplay* display, screen::ScreenPoint point) {
    if (GDK_IS_X11_DISPLAY(display)) {
        const std::vector<screen::ScreenArea> heads = xineramaHeads(display);
        if (heads.size() > static_cast<std::size_t>(gdk_display_get_n_monitors(display))) {
            return screen::headWorkArea(heads, desktopWorkArea(display), point);
        }
    }
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, point.x, point.y);
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return toScreenArea(area);
}

// What the window is centred among: the monitors, or the Xinerama heads where they are more (as
// workAreaAt takes them).
std::vector<screen::ScreenArea> screenLayout(GdkDisplay* display) {
    std::vector<screen::ScreenArea> heads = xineramaHeads(display);
    if (heads.size() > static_cast<std::size_t>(gdk_display_get_n_monitors(display))) return heads;
    std::vector<screen::ScreenArea> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        monitors.push_back(toScreenArea(geometry));
    }
    return monitors;
}

bool onSomeMonitor(GdkDisplay* display, screen::ScreenPoint point) {
    const auto holds = [point](const screen::ScreenArea& area) {
        return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y && point.y < area.y + area.height;
    };
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        if (holds(toScreenArea(geometry))) return true;
    }
    const std::vector<screen::ScreenArea> heads = xineramaHeads(display);
    return std::any_of(heads.begin(), heads.end(), holds);
}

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

void GtkWindowPeer::alphaDidChange(Window& window) {
    if (window_) setAlpha(window.alphaValue());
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
    selectRootPropertyChanges(gdk_screen_get_root_window(gdk_window_get_screen(native)));
    gdk_window_add_filter(gdk_screen_get_root_window(gdk_window_get_screen(native)), onWithdrawnWindowEvent, this);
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
    if (event->type != PropertyNotify || !peer->withdrawnForFreshMap_ || peer->mapAfterWithdrawalSource_ != 0) {
        return GDK_FILTER_CONTINUE;
    }
    GdkDisplay* display = gdk_window_get_display(peer->withdrawnForFreshMap_);
    if (event->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(display, "WM_STATE") &&
        event->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(display, "_NET_CLIENT_LIST")) {
        return GDK_FILTER_CONTINUE;
    }
    if (!peer->windowManagerLetGo()) return GDK_FILTER_CONTINUE;
    // Mapped out of the event's handling, where the filters are removed, and not at once: a panel
    // that reads the list of windows only after the new map has put the window back on it finds the
    // same window still there, and does not list it (lxqt-panel, on a loaded machine). Meanwhile
    // the cover shows it.
    peer->callLater<&GtkWindowPeer::mapAfterWithdrawalSource_, &GtkWindowPeer::mapAfterWithdrawal>(
        withdrawnMilliseconds);
    return GDK_FILTER_CONTINUE;
}

void GtkWindowPeer::stopWaitingForWithdrawal() {
    if (withdrawalSource_ != 0) g_source_remove(withdrawalSource_);
    withdrawalSource_ = 0;
    if (mapAfterWithdrawalSource_ != 0) g_source_remove(mapAfterWithdrawalSource_);
    mapAfterWithdrawalSource_ = 0;
    if (!withdrawnForFreshMap_) return;
    gdk_window_remove_filter(withdrawnForFreshMap_, onWithdrawnWindowEvent, this);
    gdk_window_remove_filter(gdk_screen_get_root_window(gdk_window_get_screen(withdrawnForFreshMap_)),
                             onWithdrawnWindowEvent, this);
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
    if (showingDesktopRoot_) return;
    showingDesktopRoot_ = gdk_screen_get_root_window(gdk_window_get_screen(native));
    selectRootPropertyChanges(showingDesktopRoot_);
    gdk_window_add_filter(showingDesktopRoot_, onRootEvent, this);
}

void GtkWindowPeer::stopWatchingShowingDesktop() {
    if (!showingDesktopRoot_) return;
    gdk_window_remove_filter(showingDesktopRoot_, onRootEvent, this);
    showingDesktopRoot_ = nullptr;
}

GdkFilterReturn GtkWindowPeer::onRootEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* peer = static_cast<GtkWindowPeer*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type != PropertyNotify || !peer->showingDesktopRoot_ ||
        event->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(
                                     gdk_window_get_display(peer->showingDesktopRoot_), "_NET_SHOWING_DESKTOP")) {
        return GDK_FILTER_CONTINUE;
    }
    // Looked at again out of the event's handling, where the filter may be removed.
    peer->scheduleManageAfresh();
    return GDK_FILTER_CONTINUE;
}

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

void GtkWindowPeer::setAlpha(double alpha) {
    if (onX11_) {
        gtk_widget_set_opacity(window_, alpha);
        return;
    }
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    // A region the window once declared opaque would be shown without blending.
    if (GdkWindow* native = gtk_widget_get_window(window_); native && alpha_ < 1) {
        gdk_window_set_opaque_region(native, nullptr);
    }
    gtk_widget_queue_draw(window_);
}

gboolean GtkWindowPeer::onDrawWithAlpha(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* peer = static_cast<GtkWindowPeer*>(data);
    if (peer->alpha_ >= 1) return FALSE;
    // The window's own drawing, composed apart and laid on a cleared surface at the alpha.
    cairo_push_group(cr);
    GTK_WIDGET_GET_CLASS(widget)->draw(widget, cr);
    cairo_pop_group_to_source(cr);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_paint_with_alpha(cr, peer->alpha_);
    return TRUE;
}

void GtkWindowPeer::buildContent(Window& window) {
    if (!window.contentView()) return;
    GtkWidget* content = binding_.build(*window.contentView(), gtk_widget_get_scale_factor(window_));
    gtk_container_add(GTK_CONTAINER(background_), content);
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

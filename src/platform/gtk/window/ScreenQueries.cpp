/*
 * Finds where the user is at work and which rectangle of the screen a window may be placed in
 * there. The window peer takes a point from the active window or else the pointer, checks it
 * against the monitors, and turns it into a work area. GDK's monitors are the usual source. Where
 * Xinerama reports more distinct heads than GDK has monitors, the heads and the root window's
 * properties take their place. Nothing is cached here, so each answer reflects the display at the
 * time of the call.
 */
#include "platform/gtk/window/ScreenQueries.h"

#include "platform/gtk/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

std::optional<screen::ScreenPoint> pointerPosition(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    screen::ScreenPoint point;
    gdk_device_get_position(pointer, nullptr, &point.x, &point.y);
    return point;
}

std::optional<screen::ScreenPoint> activeWindowCentre(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
    std::optional<screen::ScreenPoint> centre;
    const std::optional<unsigned long> activeItem = propertyItem(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // The active window belongs to any application and can be destroyed after its id was read.
    // Untrapped, the resulting X error would end the process; trapped, the query returns zero and
    // the centre stays empty.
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
        // XGetGeometry gives a position relative to the parent, which is a frame under a
        // reparenting window manager. The translation overwrites x and y with root coordinates.
        if (active != None && XGetGeometry(xdisplay, active, &ignored, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(xdisplay, active, root, 0, 0, &x, &y, &ignored)) {
            centre = screen::ScreenPoint{x + static_cast<int>(width) / 2, y + static_cast<int>(height) / 2};
        }
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return centre;
}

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
            // Mirrored heads share one rectangle and are kept once, so that callers compare
            // distinct heads with GDK's monitor count.
            if (std::find(heads.begin(), heads.end(), head) == heads.end()) heads.push_back(head);
        }
        XFree(screens);
    }
    return heads;
}

screen::ScreenArea desktopWorkArea(GdkDisplay* display) {
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
    const unsigned long desktop = propertyItem(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL).value_or(0);
    // A number no desktop can have (the property of a broken window manager) finds no area.
    if (desktop > 1024) return {};
    // The property holds four numbers per desktop, so reading stops after the current one: for
    // desktop 1, eight items are requested and its area starts at index 4.
    const std::vector<unsigned long> areas =
        propertyItems(display, root, "_NET_WORKAREA", XA_CARDINAL, 4 * static_cast<long>(desktop + 1));
    // A list too short to reach the current desktop yields a default area instead of a read past
    // its end.
    if (areas.size() < 4 * (desktop + 1)) return {};
    const unsigned long* area = &areas[4 * desktop];
    // x and y are signed 32-bit numbers in the property.
    return {static_cast<std::int32_t>(area[0]), static_cast<std::int32_t>(area[1]), static_cast<int>(area[2]),
            static_cast<int>(area[3])};
}

screen::ScreenArea toScreenArea(const GdkRectangle& rectangle) {
    return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

screen::ScreenArea workAreaAt(GdkDisplay* display, screen::ScreenPoint point) {
    if (GDK_IS_X11_DISPLAY(display)) {
        const std::vector<screen::ScreenArea> heads = xineramaHeads(display);
        // Two heads against one GDK monitor take this branch; two against two leave the choice to
        // GDK.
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

// Chooses between heads and monitors by the same test as workAreaAt, so a comparison of layouts
// concerns the rectangles windows are centred among. Vector equality also counts a changed order
// as a change.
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
        // Right and bottom edges are exclusive: an area at x 0 with width 1920 holds 1919 but not
        // 1920, which belongs to a neighbour starting there.
        return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y && point.y < area.y + area.height;
    };
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        if (holds(toScreenArea(geometry))) return true;
    }
    // A point can lie on a head that GDK's monitors do not cover, so the heads are asked before it
    // counts as off screen.
    const std::vector<screen::ScreenArea> heads = xineramaHeads(display);
    return std::any_of(heads.begin(), heads.end(), holds);
}

} // namespace kestrova::platform::gtk

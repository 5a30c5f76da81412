/*
 * Asks and changes what the window manager knows, through EWMH properties on the root window and
 * on the windows themselves. The queries start from the GdkWindow's own display and screen, and
 * read through propertyItem and propertyItems, where a missing property simply counts as nothing
 * found. A state changes on one of two paths: a client message to the root window while a window
 * manager runs, or a direct rewrite of the property where windowManagerRunning finds none. No
 * function keeps state between calls.
 */
#include "platform/gtk/window/WindowManagerQueries.h"

#include "platform/gtk/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

void changeWindowManagerState(GdkWindow* window, StateChange change, const char* state) {
    GdkDisplay* display = gdk_window_get_display(window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    // The message carries the action first, then the state's atom. The third slot, for a second
    // state, stays zero from the initialisation, so each message changes one state.
    event.xclient.data.l[0] = static_cast<long>(change);
    event.xclient.data.l[1] = static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, state));
    event.xclient.data.l[3] = 1; // the request comes from an application
    // Sent to the root window with both substructure masks, as EWMH asks, because that is where a
    // window manager listens; the window to be changed is named inside the message.
    XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))),
               False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool showingDesktop(GdkWindow* window) {
    const std::optional<unsigned long> showing =
        propertyItem(gdk_window_get_display(window),
                     GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))), "_NET_SHOWING_DESKTOP",
                     XA_CARDINAL);
    // Without the property the answer is no, as if it held 0.
    return showing.value_or(0) != 0;
}

bool windowManagerRunning(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    const auto named = [&](::Window holder) -> ::Window {
        return static_cast<::Window>(
            propertyItem(display, holder, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).value_or(None));
    };
    const ::Window checkWindow = named(GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))));
    // If the root names 0x400007, window 0x400007 must carry the property with that same value.
    // For a destroyed window the second read gives None, which doesn't match.
    return checkWindow != None && named(checkWindow) == checkWindow;
}

bool panelListsOnlyNewWindows(GdkWindow* window) {
    GdkScreen* screen = gdk_window_get_screen(window);
    const char* manager = gdk_x11_screen_get_window_manager_name(screen);
    if (manager && std::strcmp(manager, "Mutter (Muffin)") == 0) return true;
    GdkDisplay* display = gdk_window_get_display(window);
    const std::vector<unsigned long> managed = propertyItems(
        display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), "_NET_CLIENT_LIST", XA_WINDOW, 4096);
    bool found = false;
    // A listed client may close before its class is read, and without the trap that X error would
    // reach GDK's handler, which ends the program. Each push needs its pop, so the loop leaves by
    // break and not by return.
    gdk_x11_display_error_trap_push(display);
    for (const unsigned long client : managed) {
        XClassHint hint{};
        if (!XGetClassHint(GDK_DISPLAY_XDISPLAY(display), static_cast<::Window>(client), &hint)) continue;
        for (const char* panel : {"lxqt-panel", "ukui-panel", "budgie-panel"}) {
            if (hint.res_name && std::strcmp(hint.res_name, panel) == 0) found = true;
        }
        // Xlib allocates both strings for the caller; they are freed before the break, so a match
        // leaks nothing.
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (found) break;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
}

void writeListedState(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    const Atom unlisted[] = {gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                             gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_PAGER")};
    std::vector<unsigned long> kept;
    for (const unsigned long state : propertyItems(display, GDK_WINDOW_XID(window), "_NET_WM_STATE", XA_ATOM, 64)) {
        // The other states survive in their order: above, skip-taskbar, skip-pager becomes just
        // above.
        if (std::find(std::begin(unlisted), std::end(unlisted), state) == std::end(unlisted)) kept.push_back(state);
    }
    gdk_x11_display_error_trap_push(display);
    // For format 32 Xlib expects an array of longs, even where a long has 64 bits, so the vector
    // goes in as it is. With nothing kept the property stays, with no items.
    XChangeProperty(xdisplay, GDK_WINDOW_XID(window), property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
    gdk_x11_display_error_trap_pop_ignored(display);
}

::Window topAncestor(Display* display, ::Window window) {
    // Climbs one parent at a time. For a client inside a frame, the first pass moves to the frame
    // and the second finds the root as its parent and returns the frame. A failed query returns
    // the last window reached.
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

bool raisesWithoutFocus(GdkScreen* screen) {
    const char* name = gdk_x11_screen_get_window_manager_name(screen);
    return name && std::strcmp(name, "Openbox") == 0;
}

} // namespace kestrova::platform::gtk

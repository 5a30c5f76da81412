/*
 * Wraps Xlib's property reading for format-32 items and adds property changes to the root window's
 * event mask. propertyItem builds on propertyItems, which traps X errors and frees Xlib's buffer,
 * so callers get plain values or nothing.
 */
#include "platform/gtk/x11/X11Properties.h"

#include <gdk/gdkx.h>

namespace kestrova::platform::gtk {

std::vector<unsigned long> propertyItems(GdkDisplay* display, ::Window window, const char* name, Atom type,
                                         long length) {
    std::vector<unsigned long> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status =
        XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), window, gdk_x11_get_xatom_by_name_for_display(display, name),
                           0, length, False, type, &actualType, &format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    // A missing property is also a Success, with None as its type, so the status alone proves
    // nothing. The format check guards the cast to longs below.
    if (status == Success && actualType == type && format == 32) {
        // Xlib hands 32-bit items over as longs, sign-extended on 64-bit systems: 0xffffffff, "every
        // workspace", would otherwise read as another number.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(longs[i] & 0xffffffffUL);
    }
    if (data) XFree(data);
    return items;
}

std::optional<unsigned long> propertyItem(GdkDisplay* display, ::Window window, const char* name, Atom type) {
    const std::vector<unsigned long> items = propertyItems(display, window, name, type, 1);
    // Only one item was asked for, so the list holds one or none.
    if (items.size() != 1) return std::nullopt;
    return items.front();
}

void selectRootPropertyChanges(GdkWindow* root) {
    Display* display = GDK_WINDOW_XDISPLAY(root);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, GDK_WINDOW_XID(root), &attributes)) {
        // XSelectInput replaces this client's whole mask on the window. The mask in force is read
        // first and extended; otherwise the events GDK selected there would stop.
        XSelectInput(display, GDK_WINDOW_XID(root), attributes.your_event_mask | PropertyChangeMask);
    }
}

} // namespace kestrova::platform::gtk

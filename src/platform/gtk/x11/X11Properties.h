// Reading the properties that window managers keep on X11 windows (_NET_WM_DESKTOP, _NET_WORKAREA
// and the like).
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

// The 32-bit items of the window's property `name` of the given type (XA_CARDINAL, XA_WINDOW), at
// most `length` of them. None where the property is missing or of another type or format, and none
// where the window has gone: the error is trapped.
std::vector<unsigned long> propertyItems(GdkDisplay* display, ::Window window, const char* name, Atom type,
                                         long length);

// The property's item where it holds exactly one.
std::optional<unsigned long> propertyItem(GdkDisplay* display, ::Window window, const char* name, Atom type);

// Has the root window's property changes reported on GDK's connection, besides what GDK selects
// there already. They reach GDK's event filters on the root window only.
void selectRootPropertyChanges(GdkWindow* root);

} // namespace kestrova::platform::gtk

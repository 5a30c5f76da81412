// A place in the window that assistive technology hears from and sight never sees. Each
// announcement is a new notification object (AT-SPI role "notification") with one "static" line per
// text, shown once: screen readers speak a notification when it starts showing, and braille
// displays and notification histories read its lines. A screen reader that reads one late still
// finds the texts it was shown with; older ones stop showing and are let go. It has no size, no
// drawing and no input, so the window looks and behaves as without it. There are no politeness
// levels: every announcement waits for the speech before it, none interrupts.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace kestrova::platform::gtk {

GtkWidget* announcementAreaNew();
// Shows a notification holding the lines, in order; no lines, no notification.
void announcementAreaAnnounce(GtkWidget* area, const std::vector<std::string>& lines);

// How many past notifications stay in the accessible tree, not showing, for a screen reader
// that is behind with its events.
inline constexpr unsigned announcementAreaRetainedCount = 3;

} // namespace kestrova::platform::gtk

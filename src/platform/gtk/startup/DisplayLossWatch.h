// Hears when the connection to the display ends: the X server or the Wayland compositor went
// away, so nothing can be drawn any more. On X11 it is the input/output error handler, in place of
// GDK's, which ends the process with 1; on Wayland a hang-up on the compositor's socket, noticed
// before GDK's own event source, which would end the process with 1 on the same hang-up.
#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace kestrova::platform::gtk {

// `displayWasLost` runs on the main thread and must not return: it ends the process. One watch
// per process; a later call replaces the earlier one.
void watchForDisplayLoss(GdkDisplay* display, std::function<void()> displayWasLost);

} // namespace kestrova::platform::gtk

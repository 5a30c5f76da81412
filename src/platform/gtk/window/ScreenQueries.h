// The pointer, the active window, the heads and the work areas, as the X server and GDK tell them.
#pragma once

#include "platform/screen/WindowPlacement.h"

#include <gdk/gdk.h>

#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

std::optional<screen::ScreenPoint> pointerPosition(GdkDisplay* display);

// The centre of the window that the window manager names as active, where there is one.
std::optional<screen::ScreenPoint> activeWindowCentre(GdkDisplay* display);

// The distinct heads that Xinerama reports (mirrored ones count once).
std::vector<screen::ScreenArea> xineramaHeads(GdkDisplay* display);

// The desktop's work area (_NET_WORKAREA of the current desktop); empty where no window manager
// sets one.
screen::ScreenArea desktopWorkArea(GdkDisplay* display);

screen::ScreenArea toScreenArea(const GdkRectangle& rectangle);

// The work area of the monitor that holds the point (else the nearest one). Where Xinerama knows
// more heads than GDK has monitors (an X server whose RandR does not know them, where GDK sees
// one monitor across the heads or only the first), the heads are the monitors.
screen::ScreenArea workAreaAt(GdkDisplay* display, screen::ScreenPoint point);

// What the window is centred among: the monitors, or the Xinerama heads where they are more (as
// workAreaAt takes them).
std::vector<screen::ScreenArea> screenLayout(GdkDisplay* display);

bool onSomeMonitor(GdkDisplay* display, screen::ScreenPoint point);

} // namespace kestrova::platform::gtk

// The accessibility bus that GTK's accessibility bridge connects to inside gtk_init, found and
// probed first, since the bridge waits for it without a bound. It is looked up as the bridge looks
// it up: AT_SPI_BUS_ADDRESS, else on X11 the root window's AT_SPI_BUS, else the session bus's
// org.a11y.Bus. A bus that does not answer within busAnswerBound (a stopped bus daemon or launcher,
// a stale socket) is told apart from one that does, or from none at all, which the bridge finds out
// at once by itself. On Wayland with DISPLAY set as well and WAYLAND_DISPLAY unset the bridge reads
// the root window of that X display, which is not probed here.
#pragma once

#include "platform/gtk/startup/DisplayServerChoice.h"
#include "platform/gtk/startup/DisplayServerProbe.h"

namespace kestrova::platform::gtk {

// Whether the bridge would wait for good on its bus. `display` is the connection that answered
// for `server`; `sessionBusSilent` tells that the session bus is taken as none. Reads the
// environment and asks the buses; changes nothing.
bool accessibilityBusIsSilent(const AnsweredDisplayServer& display, DisplayServer server, bool sessionBusSilent);

} // namespace kestrova::platform::gtk

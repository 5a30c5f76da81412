// The accessibility bus that GTK's accessibility bridge connects to inside gtk_init, found and
// probed first, since the bridge waits for it without a bound.
// [X] looked up as the bridge looks it up: AT_SPI_BUS_ADDRESS, else on X11 the root window's
//     AT_SPI_BUS, else the session bus's org.a11y.Bus
// [X] an address that answers within busAnswerBound is handed to the bridge, so that it uses the
//     bus that was probed and asks nothing again; one that does not (a stopped bus daemon or
//     launcher, a stale socket) leaves the window without the bridge: a window that no assistive
//     technology reads beats no window
// [X] an address the probe does not speak, nothing there, or no bus at all: the bridge is left to
//     find that out itself, which it does at once
#pragma once

#include "platform/gtk/DisplayServerChoice.h"
#include "platform/gtk/DisplayServerProbe.h"

#include <optional>
#include <string>

namespace kestrova::platform::gtk {

struct AccessibilityBusChoice {
    // The address to give the bridge (AT_SPI_BUS_ADDRESS) while GTK starts.
    std::optional<std::string> address;
    // Start GTK without the bridge (NO_AT_BRIDGE).
    bool withoutBridge = false;
};

// Reads the environment and asks the buses; changes nothing. `display` is the connection that
// answered for `server`.
AccessibilityBusChoice chooseAccessibilityBus(const AnsweredDisplayServer& display, DisplayServer server);

} // namespace kestrova::platform::gtk

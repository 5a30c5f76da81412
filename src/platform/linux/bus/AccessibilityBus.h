// The accessibility bus that GTK's accessibility bridge connects to inside gtk_init, found and
// probed first, since the bridge waits for it without a bound. It is looked up as the bridge looks
// it up: AT_SPI_BUS_ADDRESS, else on X11 the root window's AT_SPI_BUS, else the session bus's
// org.a11y.Bus. The bridge is left on only for a bus that goes through its whole handshake within
// what is left of the start's bus budget (BusProbe.h): a stopped bus daemon or launcher, a stale
// socket, something that is no bus, or an address that would start one, each turn it off, as does
// a session bus that gives no address in time. On Wayland with DISPLAY set as well and WAYLAND_DISPLAY unset the bridge reads
// the root window of that X display, which is not probed here.
#pragma once

#include "platform/linux/display/DisplayServerChoice.h"
#include "platform/linux/display/DisplayServerProbe.h"
#include "platform/linux/bus/BusProbe.h"

#include <map>
#include <optional>
#include <string>

namespace kestrova::platform::linux {

// Whether the bridge would have no usable bus. Reads the environment and asks the buses; changes
// nothing. What a bus answered is kept for the start, so that each is asked once however often it
// is asked about.
class AccessibilityBusCheck {
public:
    // The budget is the start's, and outlives this. Call once the session bus has been judged
    // (a refused one is taken as none), before the start changes NO_AT_BRIDGE.
    explicit AccessibilityBusCheck(BusBudget& budget);

    // Where the display names no bus, as on Wayland: the bus AT_SPI_BUS_ADDRESS gives, else the
    // session bus's.
    bool unusableWithoutDisplay();
    // On the display that answered for `server`, which on X11 may name the bus first.
    bool unusable(const AnsweredDisplayServer& display, DisplayServer server);

private:
    bool unusableAt(const std::string& address);
    bool sessionBusesBusUnusable();

    const bool bridgeOff_;
    BusBudget& budget_;
    std::map<std::string, bool> answers_;
    std::optional<bool> sessionBusesBus_;
};

} // namespace kestrova::platform::linux

// The accessibility bus that GTK's accessibility bridge connects to inside gtk_init, found and
// probed first, since the bridge waits for it without a bound. It is looked up as the bridge looks
// it up: AT_SPI_BUS_ADDRESS, else on X11 the root window's AT_SPI_BUS, else the session bus's
// org.a11y.Bus. A bus that does not answer within busAnswerBound (a stopped bus daemon or launcher,
// a stale socket) is told apart from one that does, or from none at all, which the bridge finds out
// at once by itself. On Wayland with DISPLAY set as well and WAYLAND_DISPLAY unset the bridge reads
// the root window of that X display, which is not probed here.
#pragma once

#include "platform/linux/display/DisplayServerChoice.h"
#include "platform/linux/display/DisplayServerProbe.h"

#include <map>
#include <optional>
#include <string>

namespace kestrova::platform::linux {

// Whether the bridge would wait for good on its bus. Reads the environment and asks the buses;
// changes nothing. What a bus answered is kept for the start, so that a silent one costs its
// bound once however often it is asked about.
class AccessibilityBusCheck {
public:
    // `sessionBusSilent` tells that the session bus is taken as none. Call before the start
    // changes NO_AT_BRIDGE.
    explicit AccessibilityBusCheck(bool sessionBusSilent);

    // Where the display names no bus, as on Wayland: the bus AT_SPI_BUS_ADDRESS gives, else the
    // session bus's.
    bool silentWithoutDisplay();
    // On the display that answered for `server`, which on X11 may name the bus first.
    bool silent(const AnsweredDisplayServer& display, DisplayServer server);

private:
    bool silentAt(const std::string& address);
    bool sessionBusesBusSilent();

    const bool sessionBusSilent_;
    const bool bridgeOff_;
    std::map<std::string, bool> answers_;
    std::optional<bool> sessionBusesBus_;
};

} // namespace kestrova::platform::linux

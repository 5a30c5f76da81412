/*
 * Finds the address the accessibility bridge would connect to and tells whether a bus on that way
 * stays silent. The sources are tried in order, and the first non-empty address ends the search.
 * Finding no address counts as not silent. Each question gets a busAnswerBound of its own, so the
 * waits can add up.
 */
#include "platform/gtk/startup/AccessibilityBus.h"

#include "platform/linux/bus/BusProbe.h"
#include "platform/linux/bus/SessionBus.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrova::platform::gtk {
namespace {

bool bridgeIsOff() {
    const char* value = g_getenv("NO_AT_BRIDGE");
    // Text that is not a number, and an empty value, read as 0 and leave the bridge on; "1" turns
    // it off.
    return value != nullptr && std::atoi(value) != 0;
}

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

bool accessibilityBusIsSilent(const AnsweredDisplayServer& display, DisplayServer server, bool sessionBusSilent) {
    if (bridgeIsOff()) return false;

    std::optional<std::string> address;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) {
        address = given;
    } else if (server == DisplayServer::x11 && nonEmpty(g_getenv("DISPLAY")) && !g_getenv("WAYLAND_DISPLAY")) {
        // The bus's launcher leaves its address there on X11.
        address = display.rootWindowText("AT_SPI_BUS", busAnswerBound);
        // An empty property counts as none, so the session bus is still asked.
        if (address && address->empty()) address.reset();
    }
    if (!address) {
        // The session bus is the last place the bridge looks.
        if (sessionBusSilent) return true;
        const std::string session = sessionBusAddress();
        if (session.empty()) return false;
        const AccessibilityBusLookup lookup = lookUpAccessibilityBus(session, busAnswerBound);
        if (lookup.session == BusAnswer::silent) return true;
        if (!lookup.address) return false;
        address = lookup.address;
    }
    return probeBus(*address, busAnswerBound) == BusAnswer::silent;
}

} // namespace kestrova::platform::gtk

/*
 * Tries the possible sources of the address in order, stops at the first that gives one, and
 * probes that address. An early return hands back the default choice, with no address and the
 * bridge left on. Silence, at the session bus lookup or at the probe, is what sets withoutBridge.
 */
#include "platform/gtk/AccessibilityBus.h"

#include "platform/gtk/BusProbe.h"
#include "platform/gtk/SessionBus.h"

#include <glib.h>

#include <cstdlib>

namespace kestrova::platform::gtk {
namespace {

// atoi reads a leading number, so "1" turns the bridge off, while "0", an empty value or a plain
// word leaves it on.
bool bridgeIsOff() {
    const char* value = g_getenv("NO_AT_BRIDGE");
    return value != nullptr && std::atoi(value) != 0;
}

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

AccessibilityBusChoice chooseAccessibilityBus(const AnsweredDisplayServer& display, DisplayServer server) {
    AccessibilityBusChoice choice;
    if (bridgeIsOff()) return choice;

    std::optional<std::string> address;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) {
        address = given;
    } else if (server == DisplayServer::x11 && nonEmpty(g_getenv("DISPLAY")) && !g_getenv("WAYLAND_DISPLAY")) {
        // The bus's launcher leaves its address there on X11.
        address = display.rootWindowText("AT_SPI_BUS", busAnswerBound);
        // An empty property counts as none. Without the reset it would be probed as an address and
        // the session bus would not be asked.
        if (address && address->empty()) address.reset();
    }
    if (!address) {
        const std::string session = sessionBusAddress();
        if (session.empty()) return choice;
        const AccessibilityBusLookup lookup = lookUpAccessibilityBus(session, busAnswerBound);
        if (lookup.session == BusAnswer::silent) {
            choice.withoutBridge = true;
            return choice;
        }
        if (!lookup.address) return choice;
        address = lookup.address;
    }

    switch (probeBus(*address, busAnswerBound)) {
    case BusAnswer::answered:
        choice.address = address;
        break;
    case BusAnswer::silent:
        choice.withoutBridge = true;
        break;
    case BusAnswer::unreachable:
    case BusAnswer::notProbed:
        break;
    }
    return choice;
}

} // namespace kestrova::platform::gtk

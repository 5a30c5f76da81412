#include "platform/linux/bus/AccessibilityBus.h"

#include "platform/linux/bus/BusProbe.h"
#include "platform/linux/bus/SessionBus.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrova::platform::linux {
namespace {

bool bridgeIsOff() {
    const char* value = g_getenv("NO_AT_BRIDGE");
    return value != nullptr && std::atoi(value) != 0;
}

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

AccessibilityBusCheck::AccessibilityBusCheck(bool sessionBusSilent)
    : sessionBusSilent_(sessionBusSilent), bridgeOff_(bridgeIsOff()) {}

bool AccessibilityBusCheck::silentWithoutDisplay() {
    if (bridgeOff_) return false;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) return silentAt(given);
    return sessionBusesBusSilent();
}

bool AccessibilityBusCheck::silent(const AnsweredDisplayServer& display, DisplayServer server) {
    if (bridgeOff_) return false;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) return silentAt(given);
    if (server == DisplayServer::x11 && nonEmpty(g_getenv("DISPLAY")) && !g_getenv("WAYLAND_DISPLAY")) {
        // The bus's launcher leaves its address there on X11.
        const std::optional<std::string> address = display.rootWindowText("AT_SPI_BUS", busAnswerBound);
        if (address && !address->empty()) return silentAt(*address);
    }
    return sessionBusesBusSilent();
}

bool AccessibilityBusCheck::silentAt(const std::string& address) {
    const auto [known, added] = answers_.try_emplace(address, false);
    if (added) known->second = probeBus(address, busAnswerBound) == BusAnswer::silent;
    return known->second;
}

// The session bus is the last place the bridge looks.
bool AccessibilityBusCheck::sessionBusesBusSilent() {
    if (sessionBusSilent_) return true;
    if (sessionBusesBus_) return *sessionBusesBus_;
    const std::string session = sessionBusAddress();
    if (session.empty()) {
        sessionBusesBus_ = false;
        return false;
    }
    const AccessibilityBusLookup lookup = lookUpAccessibilityBus(session, busAnswerBound);
    if (lookup.session == BusAnswer::silent) {
        sessionBusesBus_ = true;
    } else {
        sessionBusesBus_ = lookup.address && silentAt(*lookup.address);
    }
    return *sessionBusesBus_;
}

} // namespace kestrova::platform::linux

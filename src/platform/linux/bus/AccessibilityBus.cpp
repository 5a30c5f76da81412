#include "platform/linux/bus/AccessibilityBus.h"

#include "platform/linux/bus/BusProbe.h"
#include "platform/linux/bus/SessionBus.h"

#include <glib.h>

#include <chrono>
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

AccessibilityBusCheck::AccessibilityBusCheck(BusBudget& budget) : bridgeOff_(bridgeIsOff()), budget_(budget) {}

bool AccessibilityBusCheck::unusableWithoutDisplay() {
    if (bridgeOff_) return false;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) return unusableAt(given);
    return sessionBusesBusUnusable();
}

bool AccessibilityBusCheck::unusable(const AnsweredDisplayServer& display, DisplayServer server) {
    if (bridgeOff_) return false;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); nonEmpty(given)) return unusableAt(given);
    if (server == DisplayServer::x11 && nonEmpty(g_getenv("DISPLAY")) && !g_getenv("WAYLAND_DISPLAY")) {
        // The bus's launcher leaves its address there on X11. The X server has answered already;
        // its reply is waited for out of the same budget.
        std::optional<std::string> address;
        {
            const BusBudget::Wait wait(budget_);
            address = display.rootWindowText(
                "AT_SPI_BUS", std::chrono::ceil<std::chrono::milliseconds>(wait.deadline() - BusBudget::Clock::now()));
        }
        if (address && !address->empty()) return unusableAt(*address);
    }
    return sessionBusesBusUnusable();
}

bool AccessibilityBusCheck::unusableAt(const std::string& address) {
    const auto [known, added] = answers_.try_emplace(address, false);
    if (added) known->second = probeBus(address, budget_) != BusAnswer::usable;
    return known->second;
}

// The session bus is the last place the bridge looks.
bool AccessibilityBusCheck::sessionBusesBusUnusable() {
    if (sessionBusesBus_) return *sessionBusesBus_;
    const std::string session = sessionBusAddress();
    if (session.empty()) {
        // None, or a refused one: the bridge would find no bus.
        sessionBusesBus_ = true;
        return true;
    }
    const AccessibilityBusLookup lookup = lookUpAccessibilityBus(session, budget_);
    sessionBusesBus_ = !lookup.address || unusableAt(*lookup.address);
    return *sessionBusesBus_;
}

} // namespace kestrova::platform::linux

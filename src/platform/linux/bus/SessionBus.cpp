/*
 * Finds the session bus address and swaps it in the environment for one that cannot connect when
 * the bus must not be used. The environment variable is the shared state: once it holds the
 * refused address, sessionBusAddress returns empty and sessionBusIsUnusable probes nothing.
 * variablesNotToInherit undoes the swap for started programs, from the flag or the remembered
 * variables.
 */
#include "platform/linux/bus/SessionBus.h"

#include "platform/linux/environment/FoundEnvironment.h"

#include <glib.h>

#include <atomic>
#include <sys/stat.h>

namespace kestrova::platform::linux {

namespace {

constexpr const char* addressVariable = "DBUS_SESSION_BUS_ADDRESS";
// No D-Bus library knows this transport, so a connection to it fails without looking further.
constexpr const char* refusedAddress = "disabled:";

std::atomic<bool> refused{false};

std::string userBusAddress() {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return {};
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status {};
    // A leftover plain file or directory named bus is no address; a socket passes even when nobody
    // listens on it, which only a probe finds out.
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return {};
    }
    return "unix:path=" + socket;
}

} // namespace

std::string sessionBusAddress() {
    const char* address = g_getenv(addressVariable);
    if (address != nullptr && *address != '\0') {
        return std::string(address) == refusedAddress ? std::string() : std::string(address);
    }
    return userBusAddress();
}

void refuseSessionBusAutolaunch() {
    const std::string address = sessionBusAddress();
    // The address is also empty when the variable already held the refused address; the flag then
    // stays false, so the variable is not unset for started programs.
    if (address.empty() && g_strcmp0(g_getenv(addressVariable), refusedAddress) != 0) {
        g_setenv(addressVariable, refusedAddress, TRUE);
        refused = true;
    } else if (addressStartsPrograms(address)) {
        refuseSessionBus();
    }
}

bool sessionBusAutolaunchRefused() { return refused; }

bool sessionBusIsUnusable(BusBudget& budget) {
    const std::string address = sessionBusAddress();
    // Having no address is not unusable: it returns false without spending any of the budget.
    return !address.empty() && probeBus(address, budget) != BusAnswer::usable;
}

void refuseSessionBus() {
    // Given back to started programs as the desktop gave it: unset when the bus came from
    // $XDG_RUNTIME_DIR/bus.
    rememberFoundVariable(addressVariable);
    // This overwrites the desktop's value, so it has to be remembered first.
    g_setenv(addressVariable, refusedAddress, TRUE);
}

std::vector<InheritedVariable> variablesNotToInherit() {
    std::vector<InheritedVariable> variables{{"DESKTOP_STARTUP_ID", std::nullopt}, {"XDG_ACTIVATION_TOKEN", std::nullopt}};
    if (sessionBusAutolaunchRefused()) variables.push_back({addressVariable, std::nullopt});
    for (const FoundVariable& found : foundVariables()) variables.push_back({found.name, found.value});
    return variables;
}

} // namespace kestrova::platform::linux

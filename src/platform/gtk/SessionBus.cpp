/*
 * Finds the session bus address from the environment or the runtime directory, and writes the
 * refused address when both come up empty. The lookup treats that refused address as no address,
 * so its answer stays empty afterwards. A flag remembers that this process wrote the variable, and
 * the list of variables for child programs follows that flag.
 */
#include "platform/gtk/SessionBus.h"

#include <glib.h>

#include <atomic>
#include <sys/stat.h>

namespace kestrova::platform {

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
    // A refused address that was already inherited also reads as empty; the second test then
    // leaves both environment and flag alone.
    if (sessionBusAddress().empty() && g_strcmp0(g_getenv(addressVariable), refusedAddress) != 0) {
        g_setenv(addressVariable, refusedAddress, TRUE);
        refused = true;
    }
}

bool sessionBusAutolaunchRefused() { return refused; }

std::vector<const char*> variablesNotToInherit() {
    std::vector<const char*> names{"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};
    if (sessionBusAutolaunchRefused()) names.push_back("DBUS_SESSION_BUS_ADDRESS");
    return names;
}

} // namespace kestrova::platform

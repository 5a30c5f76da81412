// A connection of a test's fake service to the private session bus at `address`, as a client
// that registers names on it; null if the bus cannot be reached.
#pragma once

#include <gio/gio.h>

#include <string>

namespace kestrova::desktoptest {

inline GDBusConnection* connectToTestBus(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

} // namespace kestrova::desktoptest

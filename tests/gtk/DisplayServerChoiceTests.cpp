/*
 * Checks the order in which display servers are tried for a GDK_BACKEND setting. Each row expects
 * both servers exactly once, so the setting decides which one leads and never drops the other.
 */
#include "platform/linux/display/DisplayServerChoice.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

TEST(DisplayServerChoice, X11FirstUnlessGdkBackendNamesWaylandFirst) {
    using enum linux::DisplayServer;
    // The first entry that counts decides: "broadway,wayland" passes over a name for neither
    // server, while "*,wayland" starts with x11 because the star takes the default order.
    const struct {
        std::string_view gdkBackend;
        std::vector<linux::DisplayServer> tried;
    } cases[] = {
        {"", {x11, wayland}},
        // A window on the other display beats none.
        {"x11", {x11, wayland}},
        {"wayland", {wayland, x11}},
        {"wayland,x11", {wayland, x11}},
        {" wayland , x11 ", {wayland, x11}},
        {"wayland,*", {wayland, x11}},
        {"*", {x11, wayland}},
        {"*,wayland", {x11, wayland}},
        {"broadway,wayland", {wayland, x11}},
        {"x11,x11", {x11, wayland}},
        {"broadway", {x11, wayland}},
        {",", {x11, wayland}},
    };
    for (const auto& [gdkBackend, tried] : cases) {
        SCOPED_TRACE(gdkBackend);
        EXPECT_EQ(linux::displayServersToTry(gdkBackend), tried);
    }
}

} // namespace
} // namespace kestrova::platform::gtk

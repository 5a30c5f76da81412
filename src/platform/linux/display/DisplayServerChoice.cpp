/*
 * Turns a GDK_BACKEND list into the order in which display servers are tried. Recognised names are
 * added at their first occurrence, then our own order fills in what is missing, so the result
 * holds both servers once whatever the input.
 */
#include "platform/linux/display/DisplayServerChoice.h"

#include <algorithm>

namespace kestrova::platform::linux {
namespace {

constexpr DisplayServer ourOrder[] = {DisplayServer::x11, DisplayServer::wayland};

void add(std::vector<DisplayServer>& servers, DisplayServer server) {
    if (std::find(servers.begin(), servers.end(), server) == servers.end()) servers.push_back(server);
}

std::string_view trimmed(std::string_view word) {
    const auto first = word.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = word.find_last_not_of(" \t");
    return word.substr(first, last - first + 1);
}

} // namespace

std::vector<DisplayServer> displayServersToTry(std::string_view gdkBackend) {
    std::vector<DisplayServer> servers;
    while (!gdkBackend.empty()) {
        const auto comma = gdkBackend.find(',');
        const std::string_view name = trimmed(gdkBackend.substr(0, comma));
        // After the last name there is no comma: npos + 1 would wrap to 0 and take the same name
        // again without end, so the rest is emptied instead.
        gdkBackend = comma == std::string_view::npos ? std::string_view() : gdkBackend.substr(comma + 1);
        if (name == "x11") {
            add(servers, DisplayServer::x11);
        } else if (name == "wayland") {
            add(servers, DisplayServer::wayland);
        } else if (name == "*") {
            for (const DisplayServer server : ourOrder) add(servers, server);
        }
    }
    // For "wayland,foo" the list holds only wayland here, and x11 is added behind it.
    for (const DisplayServer server : ourOrder) add(servers, server);
    return servers;
}

const char* gdkBackendName(DisplayServer server) { return server == DisplayServer::x11 ? "x11" : "wayland"; }

} // namespace kestrova::platform::linux

/*
 * Finds the listening sockets of the accessibility bridge by joining two views of procfs, then
 * unlinks their paths. The links in /proc/self/fd give the inodes of the open sockets, and
 * /proc/self/net/unix gives the paths for inodes, those of other processes included, so a path
 * counts only when its inode is in the first set. Failures are passed over in silence.
 */
#include "platform/gtk/accessibility/BridgeShutdown.h"

#include <glib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace kestrova::platform::gtk {
namespace {

// The inodes of the sockets this process holds open.
std::set<std::string> ownSocketInodes() {
    std::set<std::string> inodes;
    GDir* descriptors = g_dir_open("/proc/self/fd", 0, nullptr);
    if (!descriptors) return inodes;
    while (const gchar* name = g_dir_read_name(descriptors)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + name;
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        constexpr std::string_view prefix = "socket:[";
        if (length <= 0) continue;
        // readlink writes no terminator, so the length it returns bounds the view.
        const std::string_view link(target, static_cast<std::size_t>(length));
        if (link.substr(0, prefix.size()) == prefix && link.back() == ']') {
            // "socket:[48213]" has 14 characters; without the 8 of the prefix and the bracket, 5
            // remain: "48213".
            inodes.emplace(link.substr(prefix.size(), link.size() - prefix.size() - 1));
        }
    }
    g_dir_close(descriptors);
    return inodes;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

void shutDownAccessibilityBridge() {
    const std::set<std::string> inodes = ownSocketInodes();
    if (inodes.empty()) return;
    const std::string runtime = g_get_user_runtime_dir();
    const std::string ownSocket = runtime + "/at-spi2-socket-" + std::to_string(::getpid());
    // Each line: Num RefCount Protocol Flags Type St Inode [Path].
    std::ifstream table("/proc/self/net/unix");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string skipped, inode, path;
        for (int field = 0; field < 6; ++field) fields >> skipped;
        fields >> inode >> path;
        // An unbound socket has no path column, which leaves the path empty.
        if (path.empty() || !inodes.count(inode)) continue;
        if (path == ownSocket) {
            ::unlink(path.c_str());
            continue;
        }
        // A folder of its own, "at-spi2-XXXXXX", holding "socket".
        const std::string folder = path.substr(0, path.rfind('/'));
        // "/at-spi2-AB12CD/socket" under the runtime directory passes. Another process's
        // "at-spi2-socket-77" does not: its folder is the runtime directory itself.
        if (startsWith(folder, runtime + "/at-spi2-") && path == folder + "/socket") {
            ::unlink(path.c_str());
            ::rmdir(folder.c_str());
        }
    }
}

} // namespace kestrova::platform::gtk

/*
 * Turns paths into file URIs and asks a file manager over D-Bus to show them; if that fails,
 * launches the default handler on the folders that hold them. revealInFileViewer tries the two in
 * that order and reports which one worked. No state is kept between requests: the bus connection
 * is opened, used for one synchronous call and closed again.
 */
#include "platform/gtk/DesktopFileViewer.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace kestrova::platform {

namespace {

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

// unique_ptr skips its deleter for a null pointer, so g_object_unref is not called on a connection
// that failed to open.
struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};

// "/opt/app//" becomes "/opt/app", while "/" keeps its only slash. Without this, parent_path of
// "/opt/app/" would be "/opt/app", the item itself instead of its folder.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// GLib gives no URI for a path that is not absolute; the result is then empty, which callers must
// check.
std::string fileURI(const std::string& path) {
    const OwnedString uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

// stat follows symbolic links, so a link to a directory counts as one.
bool isDirectory(const std::filesystem::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder that shows the item, or the nearest existing one above it when the item's own parent
// has gone, so that the user lands as close to it as the disk allows.
std::string containingFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(withoutTrailingSlashes(path)).parent_path();
    // With only "/a" on disk, "/a/gone/x" starts at "/a/gone" and ends at "/a". The root has no
    // relative part, so the climb stops there at the latest.
    while (folder.has_relative_path() && !isDirectory(folder)) {
        folder = folder.parent_path();
    }
    return folder.empty() ? std::string("/") : folder.string();
}

bool showItems(const std::vector<std::string>& uris, const std::string& busAddress) {
    if (busAddress.empty() || uris.empty()) {
        return false;
    }
    GError* error = nullptr;
    // The message bus flag makes GLib send the Hello call that a bus expects before it routes
    // other messages.
    const std::unique_ptr<GDBusConnection, GObjectDeleter> connection(g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!connection) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& uri : uris) {
        g_variant_builder_add(&items, "s", uri.c_str());
    }
    // g_variant_new consumes the builder and the call takes over the floating tuple, so neither is
    // freed here. The reply's content is not read: a non-null reply is success.
    GVariant* reply = g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    const bool shown = reply != nullptr;
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return shown;
}

bool openContainingFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        std::string folder = containingFolder(path);
        // Two items in one folder open it once, and the folders keep the order of the paths.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    bool opened = false;
    for (const std::string& folder : folders) {
        const std::string uri = fileURI(folder);
        GError* error = nullptr;
        if (!uri.empty() && g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            // One folder that opens is enough for success; the remaining ones are still tried.
            opened = true;
        }
        g_clear_error(&error);
    }
    return opened;
}

} // namespace

std::string sessionBusAddress() {
    GError* error = nullptr;
    const OwnedString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    g_clear_error(&error);
    return address ? std::string(address.get()) : std::string();
}

RevealOutcome revealInFileViewer(const std::vector<std::string>& paths, const std::string& busAddress) {
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        // A path without a URI is left out. If none remain, showItems returns false before
        // connecting, and the folders are worked out from the original paths.
        if (std::string uri = fileURI(withoutTrailingSlashes(path)); !uri.empty()) {
            uris.push_back(std::move(uri));
        }
    }
    if (showItems(uris, busAddress)) {
        return RevealOutcome::shownByFileManager;
    }
    return openContainingFolders(paths) ? RevealOutcome::openedContainingFolders : RevealOutcome::failed;
}

} // namespace kestrova::platform

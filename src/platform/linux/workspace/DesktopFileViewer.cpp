#include "platform/linux/workspace/DesktopFileViewer.h"

#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/linux/workspace/DesktopEntryLaunch.h"

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>

namespace kestrova::platform::linux {

namespace {

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

constexpr const char* fileManagerName = "org.freedesktop.FileManager1";

// How long a file manager that answered is watched for leaving the bus: Caja quits about 0.15 s
// after its answer; one that stays this long is taken to show the items.
constexpr guint settleMilliseconds = 1000;

std::string fileURI(const std::string& path) {
    const OwnedString uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

// The folder that shows the item, or the nearest existing one above it when the item's own parent
// has gone, so that the user lands as close to it as the disk allows.
std::string containingFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(withoutTrailingSlashes(path)).parent_path();
    while (folder.has_relative_path() && !FileManager::isDirectoryAtPath(folder.string())) {
        folder = folder.parent_path();
    }
    return folder.empty() ? std::string("/") : folder.string();
}

// One ShowItems request, driven by a main context of its own on the calling thread.
class ShowItemsRequest {
public:
    ShowItemsRequest(const std::vector<std::string>& uris, std::string busAddress)
        : uris_(uris), busAddress_(std::move(busAddress)), context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
    }

    ~ShowItemsRequest() {
        limitTo(0);
        if (connection_ != nullptr) {
            if (subscription_ != 0) {
                g_dbus_connection_signal_unsubscribe(connection_, subscription_);
            }
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_cancellable_cancel(cancellable_);
        // Lets the cancelled calls finish, so that no callback outlives this object, and runs what
        // the connection left on the context (the end of the subscription), which holds it.
        while (outstanding_ > 0) {
            g_main_context_iteration(context_, TRUE);
        }
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_object_unref(cancellable_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    ShowItemsRequest(const ShowItemsRequest&) = delete;
    ShowItemsRequest& operator=(const ShowItemsRequest&) = delete;

    // Whether the file manager took the request.
    bool run() {
        limitTo(revealTimeoutMilliseconds);
        ++outstanding_;
        g_dbus_connection_new_for_address(
            busAddress_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable_, &ShowItemsRequest::connected, this);
        while (!finished_) {
            g_main_context_iteration(context_, TRUE);
        }
        limitTo(0);
        if (shown_ && !nameReleased_) {
            watchAfterAnswer();
        }
        if (shown_ && nameReleased_) {
            // Caja, started by the bus for this request, answers and then quits without a window.
            shown_ = false;
            ownerLeft_ = true;
        }
        if (!shown_ && ownerLeft_) {
            waitForDepartedOwners();
        }
        return shown_;
    }

private:
    // Ends the request as not taken once `milliseconds` have passed from now, in place of the
    // limit set before; 0 sets none.
    void limitTo(guint milliseconds) {
        if (deadline_ != nullptr) {
            g_source_destroy(deadline_);
            g_source_unref(deadline_);
            deadline_ = nullptr;
        }
        if (milliseconds == 0) {
            return;
        }
        deadline_ = g_timeout_source_new(milliseconds);
        g_source_set_callback(
            deadline_,
            [](gpointer self) -> gboolean {
                static_cast<ShowItemsRequest*>(self)->finish(false);
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(deadline_, context_);
    }

    // Gives a file manager that answered settleMilliseconds to leave the bus, as one that quits
    // without showing anything does.
    void watchAfterAnswer() {
        bool settled = false;
        GSource* settle = g_timeout_source_new(settleMilliseconds);
        g_source_set_callback(
            settle,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &settled, nullptr);
        g_source_attach(settle, context_);
        while (!settled && !nameReleased_) {
            g_main_context_iteration(context_, TRUE);
        }
        g_source_destroy(settle);
        g_source_unref(settle);
    }

    void finish(bool shown) {
        if (!finished_) {
            finished_ = true;
            shown_ = shown;
        }
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<ShowItemsRequest*>(data);
        --self->outstanding_;
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
        g_clear_error(&error);
        if (connection == nullptr) {
            self->finish(false);
            return;
        }
        self->connection_ = connection;
        if (self->finished_) {
            return;
        }
        // Each connection that takes the name is noted with its process, to wait for it to end
        // should it leave without answering.
        self->subscription_ = g_dbus_connection_signal_subscribe(
            connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            fileManagerName, G_DBUS_SIGNAL_FLAGS_NONE, &ShowItemsRequest::ownerChanged, self, nullptr);

        // The bus starts the file manager first where none runs, and answers at once where one does.
        self->limitTo(startedFileManagerBoundMilliseconds);
        ++self->outstanding_;
        g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "StartServiceByName", g_variant_new("(su)", fileManagerName, 0u), G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, startedFileManagerBoundMilliseconds, self->cancellable_,
                               &ShowItemsRequest::started, self);
    }

    static void started(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<ShowItemsRequest*>(data);
        --self->outstanding_;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // A name that no service file provides may still be owned by a program that took it.
        const bool mayBeOwned = reply != nullptr || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
        g_clear_error(&error);
        guint32 startReply = 0;
        if (reply != nullptr) {
            g_variant_get(reply, "(u)", &startReply);
            g_variant_unref(reply);
        }
        if (!mayBeOwned) {
            // Its start failed or ran out of time.
            self->finish(false);
            return;
        }
        if (self->finished_) {
            return;
        }
        // One started for this request keeps the bound it started under, for its answer too.
        constexpr guint32 startedForTheRequest = 1; // DBUS_START_REPLY_SUCCESS
        const int answerTimeout =
            startReply == startedForTheRequest ? startedFileManagerBoundMilliseconds : revealTimeoutMilliseconds;
        if (startReply != startedForTheRequest) {
            self->limitTo(revealTimeoutMilliseconds);
        }

        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE_STRING_ARRAY);
        for (const std::string& uri : self->uris_) {
            g_variant_builder_add(&items, "s", uri.c_str());
        }
        ++self->outstanding_;
        g_dbus_connection_call(self->connection_, fileManagerName, "/org/freedesktop/FileManager1", fileManagerName,
                               "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               answerTimeout, self->cancellable_, &ShowItemsRequest::answered, self);
    }

    static void ownerChanged(GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
        auto* self = static_cast<ShowItemsRequest*>(data);
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", nullptr, &oldOwner, &newOwner);
        if (newOwner == nullptr || *newOwner == '\0') {
            self->nameReleased_ = oldOwner != nullptr && *oldOwner != '\0';
            return;
        }
        self->nameReleased_ = false;
        ++self->outstanding_;
        g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID", g_variant_new("(s)", newOwner), G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_, &ShowItemsRequest::ownerProcess, self);
    }

    static void ownerProcess(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<ShowItemsRequest*>(data);
        --self->outstanding_;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply != nullptr) {
            guint32 process = 0;
            g_variant_get(reply, "(u)", &process);
            g_variant_unref(reply);
            self->ownerProcesses_.push_back(static_cast<pid_t>(process));
        }
    }

    static void answered(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<ShowItemsRequest*>(data);
        --self->outstanding_;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
            g_variant_unref(reply);
            self->finish(true);
            return;
        }
        self->ownerLeft_ = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);

        g_clear_error(&error);
        self->finish(false);
    }

    // Waits, within departureBoundMilliseconds, until the processes that took the name have ended.
    void waitForDepartedOwners() const {
        constexpr int stepMilliseconds = 20;
        for (int waited = 0; waited < departureBoundMilliseconds; waited += stepMilliseconds) {
            const bool anyLeft = std::any_of(ownerProcesses_.begin(), ownerProcesses_.end(), [](pid_t process) {
                return process > 0 && (kill(process, 0) == 0 || errno == EPERM);
            });
            if (!anyLeft) {
                return;
            }
            g_usleep(stepMilliseconds * 1000);
        }
    }

    const std::vector<std::string>& uris_;
    const std::string busAddress_;
    GMainContext* context_;
    GCancellable* cancellable_ = g_cancellable_new();
    GDBusConnection* connection_ = nullptr;
    GSource* deadline_ = nullptr;
    guint subscription_ = 0;
    int outstanding_ = 0;
    bool finished_ = false;
    bool shown_ = false;
    // The file manager left the bus without showing the items: without answering, or right after.
    bool ownerLeft_ = false;
    bool nameReleased_ = false;
    std::vector<pid_t> ownerProcesses_;
};

bool showItems(const std::vector<std::string>& uris, const std::string& busAddress) {
    if (busAddress.empty() || uris.empty()) {
        return false;
    }
    ShowItemsRequest request(uris, busAddress);
    return request.run();
}

// The folder that shows the item best when nothing can select it: a folder itself, showing what it
// holds (a file manager would have selected it in its parent, where the user still had to open
// it), anything else the folder that holds it.
std::string folderShowing(const std::string& path) {
    std::string item = withoutTrailingSlashes(path);
    return FileManager::isDirectoryAtPath(item) ? item : containingFolder(path);
}

bool openFoldersShowing(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        std::string folder = folderShowing(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    bool opened = false;
    for (const std::string& folder : folders) {
        const std::string uri = fileURI(folder);
        if (!uri.empty() && openWithDefaultApplication(uri, "inode/directory")) {
            opened = true;
        }
    }
    return opened;
}

} // namespace

RevealOutcome revealInFileViewer(const std::vector<std::string>& paths, const std::string& busAddress) {
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        if (std::string uri = fileURI(withoutTrailingSlashes(path)); !uri.empty()) {
            uris.push_back(std::move(uri));
        }
    }
    if (showItems(uris, busAddress)) {
        return RevealOutcome::shownByFileManager;
    }
    return openFoldersShowing(paths) ? RevealOutcome::openedFolders : RevealOutcome::failed;
}

} // namespace kestrova::platform::linux

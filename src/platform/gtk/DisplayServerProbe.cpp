#include "platform/gtk/DisplayServerProbe.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrova::platform::gtk {
namespace {

// An open connection of either kind, or none.
struct Connection {
    DisplayServer server = DisplayServer::x11;
    xcb_connection_t* x11 = nullptr;
    wl_display* wayland = nullptr;

    explicit operator bool() const { return x11 != nullptr || wayland != nullptr; }

    void close() {
        if (x11) xcb_disconnect(x11);
        if (wayland) wl_display_disconnect(wayland);
        x11 = nullptr;
        wayland = nullptr;
    }
};

// Blocks until the server has answered or refused; a silent server blocks it for good.
Connection connect(DisplayServer server) {
    Connection connection;
    connection.server = server;
    if (server == DisplayServer::x11) {
        // xcb_connect returns once the server has sent its reply to the connection setup.
        xcb_connection_t* x11 = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x11) != 0) {
            xcb_disconnect(x11);
        } else {
            connection.x11 = x11;
        }
        return connection;
    }
    wl_display* wayland = wl_display_connect(nullptr);
    if (!wayland) return connection;
    if (wl_display_roundtrip(wayland) < 0) {
        wl_display_disconnect(wayland);
    } else {
        connection.wayland = wayland;
    }
    return connection;
}

// What the probing thread and the waiting one share. The thread may outlive the wait.
struct ProbeState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    Connection connection;
};

class OpenConnection final : public AnsweredDisplayServer {
public:
    explicit OpenConnection(Connection connection) : connection_(connection) {}
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;
    ~OpenConnection() override { connection_.close(); }

private:
    Connection connection_;
};

// Stands for a server that cannot be probed without using it up.
class UnprobedConnection final : public AnsweredDisplayServer {};

// libwayland looks for a display name that is not a path in XDG_RUNTIME_DIR, and complains on
// standard error when that is not set: then there is no Wayland display to try.
bool waylandDisplayIsFindable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (display && display[0] == '/') || (runtime && runtime[0] != '\0');
}

} // namespace

std::unique_ptr<AnsweredDisplayServer> probeDisplayServer(DisplayServer server, std::chrono::milliseconds bound) {
    if (server == DisplayServer::wayland) {
        if (std::getenv("WAYLAND_SOCKET")) return std::make_unique<UnprobedConnection>();
        if (!waylandDisplayIsFindable()) return nullptr;
    }
    auto state = std::make_shared<ProbeState>();
    try {
        std::thread([state, server] {
            Connection connection = connect(server);
            const std::lock_guard lock(state->mutex);
            if (state->abandoned) {
                connection.close();
                return;
            }
            state->connection = connection;
            state->done = true;
            state->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // Without a second thread there is no bound to keep; connecting unbounded beats showing
        // nothing on a display that works.
        Connection connection = connect(server);
        if (!connection) return nullptr;
        return std::make_unique<OpenConnection>(connection);
    }
    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, bound, [&state] { return state->done; })) {
        state->abandoned = true;
        return nullptr;
    }
    if (!state->connection) return nullptr;
    return std::make_unique<OpenConnection>(state->connection);
}

} // namespace kestrova::platform::gtk

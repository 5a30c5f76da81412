#include "platform/linux/display/DisplayServerProbe.h"

#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include "platform/Mutex.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace kestrova::platform::linux {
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
    Mutex mutex;
    Condition finished;
    bool done GUARDED_BY(mutex) = false;
    bool abandoned GUARDED_BY(mutex) = false;
    Connection connection GUARDED_BY(mutex);
};

class OpenConnection final : public AnsweredDisplayServer {
public:
    explicit OpenConnection(Connection connection) : connection_(connection) {}
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;
    ~OpenConnection() override { connection_.close(); }

    std::optional<std::string> rootWindowText(const char* name, std::chrono::milliseconds bound) const override {
        xcb_connection_t* x11 = connection_.x11;
        if (!x11) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        const xcb_intern_atom_cookie_t atomCookie =
            xcb_intern_atom(x11, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_flush(x11);
        auto* atom = static_cast<xcb_intern_atom_reply_t*>(awaitReply(x11, atomCookie.sequence, deadline));
        if (!atom) return std::nullopt;
        const xcb_atom_t property = atom->atom;
        std::free(atom);
        if (property == XCB_ATOM_NONE) return std::nullopt;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
        if (!screen) return std::nullopt;
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(x11, 0, screen->root, property, XCB_ATOM_STRING, 0, 4096);
        xcb_flush(x11);
        auto* reply = static_cast<xcb_get_property_reply_t*>(awaitReply(x11, cookie.sequence, deadline));
        if (!reply) return std::nullopt;
        std::optional<std::string> text;
        if (reply->type == XCB_ATOM_STRING && reply->format == 8) {
            text = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return text;
    }

private:
    // xcb waits for a reply without a bound; this polls its socket until the deadline instead.
    static void* awaitReply(xcb_connection_t* x11, unsigned int sequence, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(x11, sequence, &reply, &error) != 0) {
                std::free(error);
                return reply;
            }
            if (xcb_connection_has_error(x11) != 0) return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd entry{xcb_get_file_descriptor(x11), POLLIN, 0};
            poll(&entry, 1, static_cast<int>(left.count()));
        }
    }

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

DisplayProbe probeDisplayServer(DisplayServer server, std::chrono::milliseconds bound) {
    if (server == DisplayServer::wayland) {
        if (std::getenv("WAYLAND_SOCKET")) return {std::make_unique<UnprobedConnection>(), false};
        if (!waylandDisplayIsFindable()) return {};
    }
    auto state = std::make_shared<ProbeState>();
    std::thread thread;
    try {
        thread = std::thread([state, server] {
            Connection connection = connect(server);
            const MutexLock lock(state->mutex);
            if (state->abandoned) {
                connection.close();
                return;
            }
            state->connection = connection;
            state->done = true;
            state->finished.notifyAll();
        });
    } catch (const std::system_error&) {
        // Without a second thread there is no bound to keep; connecting unbounded beats showing
        // nothing on a display that works.
        Connection connection = connect(server);
        if (!connection) return {};
        return {std::make_unique<OpenConnection>(connection), false};
    }
    Connection connection;
    {
        MutexLock lock(state->mutex);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!state->done && state->finished.waitUntil(lock, deadline)) {
        }
        if (!state->done) {
            state->abandoned = true;
            // It ends by itself if the server ever answers, or with the process.
            thread.detach();
            return {nullptr, true};
        }
        connection = state->connection;
    }
    // It has nothing left to do but return.
    thread.join();
    if (!connection) return {};
    return {std::make_unique<OpenConnection>(connection), false};
}

} // namespace kestrova::platform::linux

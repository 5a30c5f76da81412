#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::desktoptest {

// A private session bus from dbus-daemon, up for the object's lifetime. While it is up,
// DBUS_SESSION_BUS_ADDRESS names it.
class PrivateSessionBus {
public:
    PrivateSessionBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus_); }
    ~PrivateSessionBus() {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    std::string address() const { return g_test_dbus_get_bus_address(bus_); }

private:
    GTestDBus* bus_;
};

struct ShowItemsCall {
    std::vector<std::string> uris;
    std::string startupId;
};

// org.freedesktop.FileManager1 on a bus, on a thread and main loop of its own, recording the
// ShowItems calls it receives.
class FakeFileManager {
public:
    enum class Answer {
        // Replies at once with success.
        succeed,
        // Replies at once with an error.
        fail,
        // Replies with success only when released.
        hold,
        // Never replies, as a file manager that hangs.
        never,
        // Replies with success and leaves the bus at once, as Caja started by the bus does.
        succeedAndLeave,
    };

    // Returns once the name is owned on the bus; throws when it cannot be.
    FakeFileManager(const std::string& busAddress, Answer answer);
    ~FakeFileManager();
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    // The first call, once it has arrived within the bound.
    std::optional<ShowItemsCall> waitForCall(std::chrono::seconds bound = std::chrono::seconds(20));

    // Replies to the calls held so far and returns once the replies are sent.
    void release();

    // How many calls have arrived so far.
    std::size_t callCount();

private:
    static void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static gboolean replyToHeld(gpointer self);
    void serve(std::string busAddress);

    const Answer answer_;
    GMainContext* context_;
    GMainLoop* loop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> owned_;
    std::vector<ShowItemsCall> calls_;
    bool released_ = false;
    std::vector<GDBusMethodInvocation*> held_;
    std::thread thread_;
};

} // namespace kestrova::desktoptest

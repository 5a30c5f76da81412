/*
 * Plays the desktop's file manager for tests, with a behaviour picked by Answer. serve() runs on
 * the fake's own thread: it connects, registers the object, owns the name, turns the loop until
 * told to quit and then undoes those steps. handleCall() records ShowItems calls there and answers
 * them or parks them in held_. The test's thread waits on changed_ for owned_, calls_ and
 * released_, all guarded by mutex_; held_ needs no lock because only the service thread uses it.
 */
#include "FakeFileManager.h"
#include "TestBusConnection.h"

#include <stdexcept>

namespace kestrova::desktoptest {

namespace {

// GDBus checks incoming calls against this description and refuses other methods and argument
// types, so handleCall() need not check the method name or the types it unpacks.
constexpr const char* interfaceXml = "<node>"
                                     "  <interface name='org.freedesktop.FileManager1'>"
                                     "    <method name='ShowItems'>"
                                     "      <arg type='as' name='uris' direction='in'/>"
                                     "      <arg type='s' name='startupId' direction='in'/>"
                                     "    </method>"
                                     "  </interface>"
                                     "</node>";

} // namespace

FakeFileManager::FakeFileManager(const std::string& busAddress, Answer answer)
    : answer_(answer), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread(&FakeFileManager::serve, this, busAddress);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return owned_.has_value(); });
    if (!*owned_) {
        lock.unlock();
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        throw std::runtime_error("the fake file manager could not own its name");
    }
}

FakeFileManager::~FakeFileManager() {
    // A direct quit is enough here: owned_ became true in a callback that the loop itself
    // dispatched, so the loop was already running when the constructor returned.
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void FakeFileManager::serve(std::string busAddress) {
    g_main_context_push_thread_default(context_);
    GDBusConnection* connection = connectToTestBus(busAddress);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable{&FakeFileManager::handleCall, nullptr, nullptr, {}};
    // Failure passes down the chain: no connection gives registration 0, that gives owner 0, and
    // the else branch below sets owned_ to false to wake the constructor.
    const guint registration =
        connection == nullptr ? 0
                              : g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                                                  node->interfaces[0], &vtable, this, nullptr, nullptr);
    const guint owner =
        registration == 0
            ? 0
            : g_bus_own_name_on_connection(
                  connection, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                  [](GDBusConnection*, const gchar*, gpointer self) {
                      auto* fake = static_cast<FakeFileManager*>(self);
                      const std::lock_guard lock(fake->mutex_);
                      fake->owned_ = true;
                      fake->changed_.notify_all();
                  },
                  [](GDBusConnection*, const gchar*, gpointer self) {
                      auto* fake = static_cast<FakeFileManager*>(self);
                      const std::lock_guard lock(fake->mutex_);
                      if (!fake->owned_) {
                          fake->owned_ = false;
                          fake->changed_.notify_all();
                      }
                  },
                  this, nullptr);
    if (owner != 0) {
        g_main_loop_run(loop_);
        g_bus_unown_name(owner);
    } else {
        const std::lock_guard lock(mutex_);
        owned_ = false;
        changed_.notify_all();
    }
    // Returning a value or an error consumes the invocation, so a held call must be answered
    // exactly once. Those still here, such as the ones Answer::never parked, get their error while
    // the connection is still open.
    for (GDBusMethodInvocation* invocation : held_) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "going away");
    }
    held_.clear();
    if (registration != 0) {
        g_dbus_connection_unregister_object(connection, registration);
    }
    if (connection != nullptr) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
}

void FakeFileManager::handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* fake = static_cast<FakeFileManager*>(self);
    ShowItemsCall call;
    GVariantIter* uris = nullptr;
    const gchar* startupId = nullptr;
    // The array comes as a newly allocated iterator that must be freed, while &s only borrows from
    // parameters. The strings are copied into call because the borrowed ones go away with the
    // invocation.
    g_variant_get(parameters, "(as&s)", &uris, &startupId);
    const gchar* uri = nullptr;
    while (g_variant_iter_loop(uris, "&s", &uri)) {
        call.uris.emplace_back(uri);
    }
    g_variant_iter_free(uris);
    call.startupId = startupId;
    {
        // Recorded before the reply, so a test whose ShowItems call has returned already finds it
        // in callCount().
        const std::lock_guard lock(fake->mutex_);
        fake->calls_.push_back(std::move(call));
        fake->changed_.notify_all();
    }
    switch (fake->answer_) {
    case Answer::succeed:
        g_dbus_method_invocation_return_value(invocation, nullptr);
        break;
    case Answer::succeedAndLeave:
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Makes serve() leave its loop, give up the name and close the connection. The
        // destructor's later quit then has no effect.
        g_main_loop_quit(fake->loop_);
        break;
    case Answer::fail:
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no window");
        break;
    case Answer::hold:
    case Answer::never:
        fake->held_.push_back(invocation);
        break;
    }
}

gboolean FakeFileManager::replyToHeld(gpointer self) {
    auto* fake = static_cast<FakeFileManager*>(self);
    // With Answer::never the calls stay unanswered, but released_ is still set so that release()
    // does not wait out its limit.
    if (fake->answer_ != Answer::never) {
        for (GDBusMethodInvocation* invocation : fake->held_) {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
        fake->held_.clear();
    }
    const std::lock_guard lock(fake->mutex_);
    fake->released_ = true;
    fake->changed_.notify_all();
    return G_SOURCE_REMOVE;
}

void FakeFileManager::release() {
    // Handed to the service thread, which owns held_. The wait below ends after 20 seconds even if
    // the loop has already quit and the callback never runs.
    g_main_context_invoke(context_, &FakeFileManager::replyToHeld, this);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
}

std::optional<ShowItemsCall> FakeFileManager::waitForCall(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, bound, [this] { return !calls_.empty(); })) {
        return std::nullopt;
    }
    // A copy of the oldest call, which stays in calls_, so waiting again returns the same one at
    // once.
    return calls_.front();
}

} // namespace kestrova::desktoptest

namespace kestrova::desktoptest {

std::size_t FakeFileManager::callCount() {
    const std::lock_guard lock(mutex_);
    return calls_.size();
}

} // namespace kestrova::desktoptest

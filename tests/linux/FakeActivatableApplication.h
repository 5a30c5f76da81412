/*
 * Lets a test see whether something reached an application through D-Bus activation. The
 * constructor starts a thread that connects to the bus, registers an object, requests the name and
 * reports the outcome through a local atomic, on which the constructor returns or throws. From
 * then on that thread's main loop answers calls and raises the counter that activations() reads.
 * The destructor stops the loop and joins the thread before freeing what the thread uses.
 */
#pragma once

#include "TestBusConnection.h"

#include <gio/gio.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace kestrova::desktoptest {

// An application that D-Bus activation can reach: it owns its application id on a bus and counts
// the org.freedesktop.Application.Activate calls it answers, on a thread and main loop of its own.
class FakeActivatableApplication {
public:
    FakeActivatableApplication(const std::string& busAddress, const std::string& applicationId)
        : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        // The object path is the id with its dots turned into slashes: org.example.App is served
        // at /org/example/App.
        std::string path = "/" + applicationId;
        for (char& character : path) {
            if (character == '.') character = '/';
        }
        std::atomic<int> ready{0};
        // ready is captured by reference although it lives on the constructor's stack. This holds
        // because the constructor waits for it to change and the thread does not touch it after
        // its single store.
        thread_ = std::thread([this, busAddress, applicationId, path, &ready] {
            // GDBus delivers method calls in the context that is the thread's default at
            // registration, so this push has to come first.
            g_main_context_push_thread_default(context_);
            GDBusConnection* connection = connectToTestBus(busAddress);
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.Application'>"
                "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
                "</interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable{
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                   GDBusMethodInvocation* invocation, gpointer self) {
                    ++static_cast<FakeActivatableApplication*>(self)->activations_;
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                },
                nullptr, nullptr, {}};
            // Registered before the name is requested, so a caller that finds the name also finds
            // the object.
            const guint registration = connection == nullptr ? 0
                                                              : g_dbus_connection_register_object(
                                                                    connection, path.c_str(), node->interfaces[0],
                                                                    &vtable, this, nullptr, nullptr);
            GVariant* reply =
                registration == 0
                    ? nullptr
                    : g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", applicationId.c_str(), 4U),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            // Stays 0 when registration or the call failed. Only a reply of 1 sets ready to 1;
            // anything else gives -1.
            guint32 answer = 0;
            if (reply != nullptr) {
                g_variant_get(reply, "(u)", &answer);
                g_variant_unref(reply);
            }
            ready = answer == 1 ? 1 : -1;
            if (answer == 1) {
                g_main_loop_run(loop_);
            }
            if (registration != 0) g_dbus_connection_unregister_object(connection, registration);
            if (connection != nullptr) {
                g_dbus_connection_close_sync(connection, nullptr, nullptr);
                g_object_unref(connection);
            }
            g_dbus_node_info_unref(node);
            g_main_context_pop_thread_default(context_);
        });
        while (ready == 0) {
            std::this_thread::yield();
        }
        if (ready < 0) {
            thread_.join();
            throw std::runtime_error("the fake application could not own its name");
        }
    }

    ~FakeActivatableApplication() {
        // The quit is queued on the context because ready is set before g_main_loop_run. A direct
        // quit in that gap would be lost and join() would hang.
        g_main_context_invoke(
            context_, [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    FakeActivatableApplication(const FakeActivatableApplication&) = delete;
    FakeActivatableApplication& operator=(const FakeActivatableApplication&) = delete;

    int activations() const { return activations_; }

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::atomic<int> activations_{0};
    std::thread thread_;
};

} // namespace kestrova::desktoptest

// The backend's start on an X server of the test's own (Xvfb): the environment is written only
// while no other thread runs, and the startup notification's id still reaches GDK. Every thread
// the start makes is held back a little before it runs, so that a write beside one is seen
// whatever the machine's speed.
#include "platform/gtk/application/GtkBackend.h"

#include "PrivateXServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gdk/gdkx.h>

namespace {

std::atomic<int> runningThreads{0};
std::atomic<bool> watching{false};
std::mutex writesMutex;
std::vector<std::string> writesBesideThreads;

void noteWrite(const char* name) {
    if (!watching || runningThreads == 0) return;
    const std::lock_guard lock(writesMutex);
    writesBesideThreads.emplace_back(name ? name : "");
}

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* heldBackStart(void* data) {
    const ThreadStart start = *static_cast<ThreadStart*>(data);
    delete static_cast<ThreadStart*>(data);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    void* result = start.routine(start.argument);
    --runningThreads;
    return result;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The program's own definitions come before the C library's for every library loaded.
extern "C" int setenv(const char* name, const char* value, int overwrite) {
    noteWrite(name);
    static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
    return real(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
    // GDK removes DESKTOP_STARTUP_ID whether it is set or not; removing nothing writes nothing.
    if (std::getenv(name)) noteWrite(name);
    static const auto real = next<int (*)(const char*)>("unsetenv");
    return real(name);
}

extern "C" int putenv(char* entry) {
    noteWrite(entry);
    static const auto real = next<int (*)(char*)>("putenv");
    return real(entry);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    static const auto real =
        next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    if (!watching) return real(thread, attributes, routine, argument);
    ++runningThreads;
    auto* start = new ThreadStart{routine, argument};
    const int result = real(thread, attributes, heldBackStart, start);
    if (result != 0) {
        --runningThreads;
        delete start;
    }
    return result;
}

namespace kestrova::platform::gtk {
namespace {


TEST(StartupEnvironment, IsWrittenOnlyWhileNoOtherThreadRunsAndTheStartupIdReachesGdk) {
    const auto started = kestrova::testing::startPrivateXServer();
    ASSERT_TRUE(started) << "Xvfb did not start";
    const pid_t server = started->pid;
    ::setenv("DISPLAY", started->display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrova-test-bus", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Set before the program starts (CTest's environment): GDK keeps it when it is loaded.
    const char* given = std::getenv("DESKTOP_STARTUP_ID");
    ASSERT_TRUE(given) << "run with DESKTOP_STARTUP_ID set";
    const std::string startupId = given;

    watching = true;
    auto application = makeGtkApplication(nullptr, nullptr,
                                           {{"kestrova 正在更新", Font{17, FontWeight::semibold}},
                                            {"正在准备安装，请稍候…", Font{13, FontWeight::regular}}});
    watching = false;

    GdkDisplay* display = gdk_display_get_default();
    ASSERT_TRUE(display && GDK_IS_X11_DISPLAY(display));
    EXPECT_STREQ(gdk_x11_display_get_startup_notification_id(display), startupId.c_str());
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    {
        const std::lock_guard lock(writesMutex);
        EXPECT_TRUE(writesBesideThreads.empty()) << "written beside another thread: " << writesBesideThreads.front();
    }
    application.reset();
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

} // namespace
} // namespace kestrova::platform::gtk

// Activating the application on a real X server of the test's own (Xvfb, no window manager):
// without ignoring other applications, the focus of another application's window stays where it is.
#include "platform/gtk/GtkBackendApplication.h"
#include "platform/view/VisualEffectView.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kestrova::platform::gtk {
namespace {

// An X server for this test program alone, and GTK connected to it.
class PrivateXServer : public ::testing::Environment {
public:
    void SetUp() override {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        server_ = ::fork();
        ASSERT_GE(server_, 0);
        if (server_ == 0) {
            ::close(ready[0]);
            // Its notes on which display numbers were taken are of no interest here.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char digit = 0;
        while (::read(ready[0], &digit, 1) == 1 && digit != '\n') number += digit;
        ::close(ready[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("GDK_BACKEND", "x11", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        // No session bus: none is needed, and GIO would otherwise start one tied to this X server.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrova-test-bus", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    void TearDown() override {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

private:
    pid_t server_ = -1;
};

const auto* const privateXServer = ::testing::AddGlobalTestEnvironment(new PrivateXServer);

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Lets the server's answers and events (focus, mapping) reach GTK.
void settle() {
    for (int round = 0; round < 20; ++round) {
        gdk_display_sync(gdk_display_get_default());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5'000);
    }
}

::Window focusedWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(xDisplay(), &focus, &revert);
    return focus;
}

// What a window manager says on the root window: which window has the focus (0: none).
void announceActiveWindow(unsigned long window) {
    GdkWindow* root = gdk_get_default_root_window();
    if (window == 0) {
        gdk_property_delete(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
        return;
    }
    const long value = static_cast<long>(window);
    gdk_property_change(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"), gdk_atom_intern_static_string("WINDOW"),
                        32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(&value), 1);
}

TEST(Activation, WithoutIgnoringOtherApplicationsTheirFocusStays) {
    GtkBackendApplication application(true, nullptr, nullptr);
    const auto window = application.makeWindow(Rect{{0, 0}, {200, 100}}, WindowStyle::titled, BackingStore::buffered,
                                               Deferral::immediate);
    ASSERT_TRUE(window);
    window->setContentView(VisualEffectView::make(Rect{{0, 0}, {200, 100}}));
    window->makeKeyAndOrderFront();
    settle();

    struct Case {
        const char* name;
        unsigned long activeWindow;  // another application's window with the focus, or 0
        bool ignoringOtherApps;
        bool takesFocus;
    };
    const Case cases[] = {
        {"another application active, not ignored", 0x1234567, false, false},
        {"another application active, ignored", 0x1234567, true, true},
        {"no application active", 0, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        XSetInputFocus(xDisplay(), PointerRoot, RevertToPointerRoot, CurrentTime);
        announceActiveWindow(row.activeWindow);
        settle();
        ASSERT_EQ(focusedWindow(), static_cast<::Window>(PointerRoot));

        application.activateIgnoringOtherApps(row.ignoringOtherApps);
        settle();
        EXPECT_EQ(focusedWindow() != static_cast<::Window>(PointerRoot), row.takesFocus);
    }
}

} // namespace
} // namespace kestrova::platform::gtk

// Activating the application on a real X server of the test's own (Xvfb, no window manager): our
// window takes the focus from another application's window; a window shown out of the taskbar and
// then listed is mapped afresh, listed and not to be focused, where a window manager has announced
// itself (a task list needs one).
#include "platform/gtk/application/GtkBackendApplication.h"
#include "platform/view/VisualEffectView.h"

#include "PrivateXServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace kestrova::platform::gtk {
namespace {

// An X server for this test program alone, and GTK connected to it.
class PrivateXServer : public ::testing::Environment {
public:
    void SetUp() override {
        const auto server = testing::startPrivateXServer();
        ASSERT_TRUE(server) << "Xvfb did not start";
        server_ = server->pid;
        ::setenv("DISPLAY", server->display.c_str(), 1);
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

// What a window manager says on the root window: which window has the focus.
void announceActiveWindow(unsigned long window) {
    GdkWindow* root = gdk_get_default_root_window();
    const long value = static_cast<long>(window);
    gdk_property_change(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"), gdk_atom_intern_static_string("WINDOW"),
                        32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(&value), 1);
}

// The 32-bit items of a window property, or nothing when the window does not have it.
std::optional<std::vector<long>> property32(::Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(xDisplay(), name, False);
    if (XGetWindowProperty(xDisplay(), window, atom, 0, 64, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data) != Success || type == 0 || format != 32) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // 32-bit items arrive as longs.
    const auto* items = reinterpret_cast<const long*>(data);
    std::vector<long> values(items, items + count);
    XFree(data);
    return values;
}

bool hasState(::Window window, const char* state) {
    const auto states = property32(window, "_NET_WM_STATE");
    const long atom = static_cast<long>(XInternAtom(xDisplay(), state, False));
    return states && std::find(states->begin(), states->end(), atom) != states->end();
}

::Window onlyToplevel() {
    GList* toplevels = gtk_window_list_toplevels();
    ::Window found = 0;
    for (GList* item = toplevels; item; item = item->next) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(item->data));
        if (native && gtk_widget_get_mapped(GTK_WIDGET(item->data))) found = GDK_WINDOW_XID(native);
    }
    g_list_free(toplevels);
    return found;
}

// What a running window manager puts on the root window: a check window that names itself, and
// the list of the windows it manages, which may hold a panel's.
class AnnouncedWindowManager {
public:
    explicit AnnouncedWindowManager(const char* panelClass = nullptr) {
        const ::Window root = DefaultRootWindow(xDisplay());
        check_ = XCreateSimpleWindow(xDisplay(), root, -10, -10, 1, 1, 0, 0, 0);
        const Atom name = XInternAtom(xDisplay(), "_NET_SUPPORTING_WM_CHECK", False);
        const long value = static_cast<long>(check_);
        for (const ::Window holder : {root, check_}) {
            XChangeProperty(xDisplay(), holder, name, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        }
        if (panelClass) {
            panel_ = XCreateSimpleWindow(xDisplay(), root, -10, -10, 1, 1, 0, 0, 0);
            XClassHint hint{const_cast<char*>(panelClass), const_cast<char*>(panelClass)};
            XSetClassHint(xDisplay(), panel_, &hint);
            const long listed = static_cast<long>(panel_);
            XChangeProperty(xDisplay(), root, XInternAtom(xDisplay(), "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&listed), 1);
        }
        XSync(xDisplay(), False);
    }
    AnnouncedWindowManager(const AnnouncedWindowManager&) = delete;
    AnnouncedWindowManager& operator=(const AnnouncedWindowManager&) = delete;
    ~AnnouncedWindowManager() {
        const ::Window root = DefaultRootWindow(xDisplay());
        XDeleteProperty(xDisplay(), root, XInternAtom(xDisplay(), "_NET_SUPPORTING_WM_CHECK", False));
        XDeleteProperty(xDisplay(), root, XInternAtom(xDisplay(), "_NET_CLIENT_LIST", False));
        XDestroyWindow(xDisplay(), check_);
        if (panel_) XDestroyWindow(xDisplay(), panel_);
        XSync(xDisplay(), False);
    }

private:
    ::Window check_ = 0;
    ::Window panel_ = 0;
};

std::shared_ptr<Window> shownUnlisted(GtkBackendApplication& application) {
    application.setActivationPolicy(ActivationPolicy::accessory);
    auto window = application.makeWindow(Rect{{0, 0}, {200, 100}}, WindowStyle::titled, BackingStore::buffered,
                                         Deferral::immediate);
    if (!window) return window;
    window->setContentView(VisualEffectView::make(Rect{{0, 0}, {200, 100}}));
    window->makeKeyAndOrderFront();
    settle();
    return window;
}

// Whether the window was withdrawn since the spy began: its unmap reaches the root window.
class UnmapSpy {
public:
    UnmapSpy() {
        spy_ = XOpenDisplay(DisplayString(xDisplay()));
        XSelectInput(spy_, DefaultRootWindow(spy_), SubstructureNotifyMask);
        XSync(spy_, False);
    }
    UnmapSpy(const UnmapSpy&) = delete;
    UnmapSpy& operator=(const UnmapSpy&) = delete;
    ~UnmapSpy() { XCloseDisplay(spy_); }
    bool unmapped(::Window window) {
        XSync(spy_, False);
        bool found = false;
        while (XPending(spy_) > 0) {
            XEvent event;
            XNextEvent(spy_, &event);
            if (event.type == UnmapNotify && event.xunmap.window == window) found = true;
        }
        return found;
    }

private:
    Display* spy_ = nullptr;
};

TEST(Activation, AWindowListedWhileShownIsMappedAfreshWhereAPanelListsOnlyNewWindows) {
    const AnnouncedWindowManager windowManager("lxqt-panel");
    GtkBackendApplication application(DisplayAtStart::opened, nullptr, nullptr);
    const auto window = shownUnlisted(application);
    ASSERT_TRUE(window);
    const ::Window shown = onlyToplevel();
    ASSERT_NE(shown, 0u);
    ASSERT_TRUE(hasState(shown, "_NET_WM_STATE_SKIP_TASKBAR"));
    // Not looked at: the window is not the active one.
    XSetInputFocus(xDisplay(), None, RevertToNone, CurrentTime);
    settle();

    // Panels that look at a window only when it is first managed see the listed window only if
    // it is mapped again: its state is then the client's to write, as when it was first mapped.
    UnmapSpy spy;
    application.setActivationPolicy(ActivationPolicy::regular);
    settle();
    EXPECT_TRUE(spy.unmapped(shown));
    ASSERT_EQ(onlyToplevel(), shown);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(xDisplay(), shown, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_FALSE(hasState(shown, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(hasState(shown, "_NET_WM_STATE_SKIP_PAGER"));
    // A user time of 0 asks window managers not to focus the window as it maps. GDK keeps it on
    // a window of its own where the window manager reads it from there, on the toplevel otherwise.
    const auto timeWindow = property32(shown, "_NET_WM_USER_TIME_WINDOW");
    auto userTime = timeWindow && timeWindow->size() == 1
                        ? property32(static_cast<::Window>(timeWindow->front()), "_NET_WM_USER_TIME")
                        : std::nullopt;
    if (!userTime) userTime = property32(shown, "_NET_WM_USER_TIME");
    ASSERT_TRUE(userTime && userTime->size() == 1) << "no _NET_WM_USER_TIME";
    EXPECT_EQ(userTime->front(), 0);
}

TEST(Activation, AWindowListedWhileShownStaysMappedWhereNoPanelNeedsAFreshMap) {
    const AnnouncedWindowManager windowManager("xfce4-panel");
    GtkBackendApplication application(DisplayAtStart::opened, nullptr, nullptr);
    const auto window = shownUnlisted(application);
    ASSERT_TRUE(window);
    const ::Window shown = onlyToplevel();
    UnmapSpy spy;
    application.setActivationPolicy(ActivationPolicy::regular);
    settle();
    EXPECT_FALSE(spy.unmapped(shown));
    // Asked of the window manager; this one does nothing with it.
    EXPECT_TRUE(hasState(shown, "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST(Activation, AWindowListedWithNoWindowManagerHasItsStateWritten) {
    GtkBackendApplication application(DisplayAtStart::opened, nullptr, nullptr);
    const auto window = shownUnlisted(application);
    ASSERT_TRUE(window);
    const ::Window shown = onlyToplevel();
    ASSERT_TRUE(hasState(shown, "_NET_WM_STATE_SKIP_TASKBAR"));
    UnmapSpy spy;
    application.setActivationPolicy(ActivationPolicy::regular);
    settle();
    EXPECT_FALSE(spy.unmapped(shown));
    EXPECT_FALSE(hasState(shown, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(hasState(shown, "_NET_WM_STATE_SKIP_PAGER"));
}

TEST(Activation, TakesTheFocusFromAnotherApplication) {
    GtkBackendApplication application(DisplayAtStart::opened, nullptr, nullptr);
    const auto window = application.makeWindow(Rect{{0, 0}, {200, 100}}, WindowStyle::titled, BackingStore::buffered,
                                               Deferral::immediate);
    ASSERT_TRUE(window);
    window->setContentView(VisualEffectView::make(Rect{{0, 0}, {200, 100}}));
    window->makeKeyAndOrderFront();
    settle();

    XSetInputFocus(xDisplay(), PointerRoot, RevertToPointerRoot, CurrentTime);
    announceActiveWindow(0x1234567);
    settle();
    ASSERT_EQ(focusedWindow(), static_cast<::Window>(PointerRoot));

    application.activateIgnoringOtherApps();
    settle();
    EXPECT_NE(focusedWindow(), static_cast<::Window>(PointerRoot));
}

} // namespace
} // namespace kestrova::platform::gtk

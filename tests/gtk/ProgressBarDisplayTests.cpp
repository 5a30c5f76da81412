// The progress bar on a real X server (the private Xvfb of this test program): the sweep moves
// the bar's pixels, and once the bar shows an outcome no frame of the sweep comes after it; its
// painter thread lets go of a server that another client holds; while a window manager keeps the
// window off the screen (unmapped or minimised) no frame is sent, and the sweep resumes with it.
#include "platform/drawing/Palette.h"
#include "platform/gtk/widgets/ProgressBarWidget.h"
#include "platform/linux/x11/SweepPainter.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/record.h>
#include <gdk/gdkx.h>

namespace kestrova::platform::gtk {
namespace {

constexpr gint64 boundMicroseconds = 5'000'000;

// The bar's pixels as the X server has them.
std::vector<unsigned long> pixelsOf(GtkWidget* bar) {
    GdkWindow* window = gtk_widget_get_window(bar);
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    XImage* image = XGetImage(display, gdk_x11_window_get_xid(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// Runs the main loop until the condition holds; false after the bound.
bool runUntil(const std::function<bool()>& condition) {
    const gint64 deadline = g_get_monotonic_time() + boundMicroseconds;
    while (g_get_monotonic_time() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (condition()) return true;
        g_usleep(2'000);
    }
    return false;
}

// Render's Composite requests as the X server receives them from every client, through the
// RECORD extension: what is drawn into a window that is not viewable shows in no pixel.
class CompositeRecorder {
public:
    explicit CompositeRecorder(const char* displayName)
        : control_(XOpenDisplay(displayName)), data_(XOpenDisplay(displayName)) {
        int render = 0;
        int firstEvent = 0;
        int firstError = 0;
        if (!control_ || !data_ || !XQueryExtension(control_, "RENDER", &render, &firstEvent, &firstError)) return;
        XRecordRange* range = XRecordAllocRange();
        range->ext_requests.ext_major = {static_cast<unsigned char>(render), static_cast<unsigned char>(render)};
        range->ext_requests.ext_minor = {X_RenderComposite, X_RenderComposite};
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(control_, False);
        if (context_ && XRecordEnableContextAsync(data_, context_, intercept, reinterpret_cast<XPointer>(this)))
            enabled_ = true;
    }

    ~CompositeRecorder() {
        if (context_) {
            XRecordDisableContext(control_, context_);
            XRecordFreeContext(control_, context_);
            XSync(control_, False);
        }
        if (data_) XCloseDisplay(data_);
        if (control_) XCloseDisplay(control_);
    }

    CompositeRecorder(const CompositeRecorder&) = delete;
    CompositeRecorder& operator=(const CompositeRecorder&) = delete;

    bool enabled() const { return enabled_; }

    // The composites reported so far.
    int composites() {
        XRecordProcessReplies(data_);
        return composites_;
    }

private:
    static void intercept(XPointer self, XRecordInterceptData* data) {
        if (data->category == XRecordFromClient) ++reinterpret_cast<CompositeRecorder*>(self)->composites_;
        XRecordFreeData(data);
    }

    Display* control_;
    Display* data_;
    XRecordContext context_ = 0;
    bool enabled_ = false;
    int composites_ = 0;
};

// The window manager's side of taking a window off the screen and giving it back.
void setCardinal(Display* display, ::Window window, const char* name, unsigned long value) {
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

void setHidden(Display* display, ::Window window, bool hidden) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    if (hidden) {
        Atom value = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                        1);
    } else {
        XDeleteProperty(display, window, state);
    }
}

struct Concealment {
    const char* name;
    void (*conceal)(Display*, ::Window);
    void (*reveal)(Display*, ::Window);
};

const Concealment concealments[] = {
    {"unmapped, as on another workspace", [](Display* d, ::Window w) { XUnmapWindow(d, w); },
     [](Display* d, ::Window w) { XMapWindow(d, w); }},
    {"left mapped on another workspace, as compositing window managers do",
     [](Display* d, ::Window w) {
         setCardinal(d, DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", 1);
         setCardinal(d, w, "_NET_WM_DESKTOP", 0);
     },
     [](Display* d, ::Window) {
         XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CURRENT_DESKTOP", False));
     }},
    {"minimised and left mapped", [](Display* d, ::Window w) { setHidden(d, w, true); },
     [](Display* d, ::Window w) { setHidden(d, w, false); }},
};

// Once the server has handled the other client's requests, and GTK the events they caused.
void settle(Display* other) {
    XSync(other, False);
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(ProgressBarOnX11, NoFrameIsSentWhileTheWindowIsOffTheScreenAndTheSweepResumesWithIt) {
    const char* displayName = gdk_display_get_name(gdk_display_get_default());
    for (const Concealment& concealment : concealments) {
        SCOPED_TRACE(concealment.name);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* bar = progressBarNew(drawing::paletteFor());
        gtk_widget_set_size_request(bar, 300, 8);
        gtk_container_add(GTK_CONTAINER(window), bar);
        progressBarSetState(bar, drawing::ProgressBarState{true, true, 0, 100, 0});
        gtk_widget_show_all(window);

        CompositeRecorder recorder(displayName);
        ASSERT_TRUE(recorder.enabled()) << "the X server does not record requests";
        ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(bar) && recorder.composites() > 10; }))
            << "the sweep sends no frame";

        Display* manager = XOpenDisplay(displayName);
        ASSERT_TRUE(manager);
        const ::Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
        concealment.conceal(manager, xid);
        settle(manager);
        // Frames already on their way arrive within an interval or two; none may follow them.
        const gint64 settled = g_get_monotonic_time() + 3 * progressBarFrameIntervalMilliseconds * 1000;
        runUntil([&] { return g_get_monotonic_time() >= settled; });
        const int before = recorder.composites();
        const gint64 until = g_get_monotonic_time() + 10 * progressBarFrameIntervalMilliseconds * 1000;
        runUntil([&] { return g_get_monotonic_time() >= until; });
        EXPECT_EQ(recorder.composites(), before) << "frames were sent while the window was off the screen";

        concealment.reveal(manager, xid);
        settle(manager);
        const int shown = recorder.composites();
        EXPECT_TRUE(runUntil([&] { return recorder.composites() > shown + 30; })) << "the sweep did not resume";
        XCloseDisplay(manager);
        gtk_widget_destroy(window);
    }
}

TEST(ProgressBarOnX11, TheSweepMovesUntilTheBarShowsTheOutcomeAndNoSweepFrameFollows) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    GtkWidget* bar = progressBarNew(drawing::paletteFor());
    gtk_widget_set_size_request(bar, 300, 8);
    gtk_container_add(GTK_CONTAINER(window), bar);
    progressBarSetState(bar, drawing::ProgressBarState{true, true, 0, 100, 0});
    gtk_widget_show_all(window);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(bar) && !pixelsOf(bar).empty(); }));

    const std::vector<unsigned long> first = pixelsOf(bar);
    EXPECT_TRUE(runUntil([&] { return pixelsOf(bar) != first; })) << "the sweep does not move the bar";

    progressBarSetState(bar, drawing::ProgressBarState{false, false, 0, 100, 100});
    // Full: every pixel along the middle row has the colour of its middle.
    const auto full = [&] {
        const std::vector<unsigned long> pixels = pixelsOf(bar);
        const int width = gdk_window_get_width(gtk_widget_get_window(bar));
        const std::size_t middle = pixels.size() / 2 - pixels.size() / 2 % static_cast<std::size_t>(width);
        for (int x = 4; x < width - 4; ++x)
            if (pixels[middle + static_cast<std::size_t>(x)] != pixels[middle + static_cast<std::size_t>(width / 2)])
                return false;
        return true;
    };
    ASSERT_TRUE(runUntil(full)) << "the bar does not show the outcome";
    const std::vector<unsigned long> outcome = pixelsOf(bar);
    // Several frame intervals: a sweep frame still on its way would show in one of them.
    const gint64 until = g_get_monotonic_time() + 8 * progressBarFrameIntervalMilliseconds * 1000;
    while (g_get_monotonic_time() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        ASSERT_EQ(pixelsOf(bar), outcome) << "a sweep frame came after the outcome";
        g_usleep(5'000);
    }
    gtk_widget_destroy(window);
}

TEST(SweepPainterOnX11, StoppingDoesNotWaitForGoodOnAServerAnotherClientHolds) {
    // The server may be taken before the painter's first frame as well as between two frames.
    for (const bool heldBeforeTheFirstFrame : {false, true}) {
        SCOPED_TRACE(heldBeforeTheFirstFrame ? "held before the first frame" : "held while drawing");
        auto painter =
            linux::SweepPainter::open(gdk_display_get_name(gdk_display_get_default()), std::chrono::milliseconds(32));
        ASSERT_TRUE(painter);
        Display* holder = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
        ASSERT_TRUE(holder);
        const auto hold = [&] {
            XGrabServer(holder);
            XSync(holder, False);
        };
        if (heldBeforeTheFirstFrame) hold();
        // No pictures of that id: the server answers each frame with an error, which the painter drops.
        painter->start(drawing::SweepPictures{0x7f00001, 0x7f00002, 0x7f00003, 0x7f00004, 0x7f00005, 100, 8, 20},
                       g_get_monotonic_time());
        if (!heldBeforeTheFirstFrame) hold();
        const gint64 stopping = g_get_monotonic_time();
        painter->stop();
        const gint64 stopped = g_get_monotonic_time();
        XUngrabServer(holder);
        XCloseDisplay(holder);
        EXPECT_FALSE(painter->isDrawing());
        EXPECT_LT(stopped - stopping, 10'000'000) << "stop() waited for the held server";
    }
}

} // namespace
} // namespace kestrova::platform::gtk

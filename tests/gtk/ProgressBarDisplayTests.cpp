// The progress bar on a real X server (the private Xvfb of this test program): the sweep moves
// the bar's pixels, and once the bar shows an outcome no frame of the sweep comes after it; its
// painter thread lets go of a server that another client holds.
#include "platform/gtk/Palette.h"
#include "platform/gtk/ProgressBarWidget.h"
#include "platform/gtk/SweepPainter.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

TEST(ProgressBarOnX11, TheSweepMovesUntilTheBarShowsTheOutcomeAndNoSweepFrameFollows) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    GtkWidget* bar = progressBarNew(paletteFor(Appearance::light));
    gtk_widget_set_size_request(bar, 300, 8);
    gtk_container_add(GTK_CONTAINER(window), bar);
    progressBarSetState(bar, ProgressBarState{true, true, 0, 100, 0});
    gtk_widget_show_all(window);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(bar) && !pixelsOf(bar).empty(); }));

    const std::vector<unsigned long> first = pixelsOf(bar);
    EXPECT_TRUE(runUntil([&] { return pixelsOf(bar) != first; })) << "the sweep does not move the bar";

    progressBarSetState(bar, ProgressBarState{false, false, 0, 100, 100});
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
    auto painter = SweepPainter::open(gdk_display_get_name(gdk_display_get_default()), std::chrono::milliseconds(32));
    ASSERT_TRUE(painter);
    // No pictures of that id: the server answers each frame with an error, which the painter drops.
    painter->start(SweepPictures{0x7f00001, 0x7f00002, 0x7f00003, 0x7f00004, 0x7f00005, 100, 8, 20},
                   g_get_monotonic_time());
    Display* holder = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    ASSERT_TRUE(holder);
    XGrabServer(holder);
    XSync(holder, False);
    const gint64 stopping = g_get_monotonic_time();
    painter->stop();
    const gint64 stopped = g_get_monotonic_time();
    XUngrabServer(holder);
    XCloseDisplay(holder);
    EXPECT_FALSE(painter->isDrawing());
    EXPECT_LT(stopped - stopping, 10'000'000) << "stop() waited for the held server";
}

} // namespace
} // namespace kestrova::platform::gtk

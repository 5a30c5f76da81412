// A light-weight progress bar widget: drawn by us, repainting only its own few pixels.
// [X] its own native child window, so a frame touches neither the toolkit's widget tree nor the
//     window's other pixels
// [X] each sweep frame is composed in a server-side buffer and copied in one step: no
//     half-drawn frame is ever on screen; a frame is three Render requests on pictures made
//     once, with nothing allocated or built on our side
// [X] the sweep's position follows the monotonic clock, so late frames do not slow it
// [X] on X11 the frames are drawn by a thread of their own (SweepPainter) once the pictures are
//     made: the main loop wakes only for its own work; without that thread the main loop's
//     timer draws them
// [X] an AtkValue accessible, so assistive technology reads the value the model holds, and
//     each change of it sent with the new value
// [ ] the pixels around the rounded ends take the material's colour at the bar's height rather
//     than the window's drawn background (the same within a 6-pixel band)
#include "platform/gtk/widgets/ProgressBarWidget.h"

#include "platform/gtk/accessibility/ProgressBarAccessible.h"
#include "platform/gtk/widgets/ProgressBarGeometry.h"
#include "platform/gtk/widgets/SweepPainter.h"
#include "platform/gtk/window/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrender.h>
#include <cairo-xlib-xrender.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

using kestrova::platform::gtk::Palette;
using kestrova::platform::gtk::propertyItem;
using kestrova::platform::gtk::ProgressBarState;
using kestrova::platform::gtk::Rgba;
using kestrova::platform::gtk::TrackSpan;

struct KestrovaProgressBar {
    GtkWidget parent;
    // Kept in a plain struct: GObject allocates instances without running C++ constructors.
    ProgressBarState state;
    const Palette* palette;
    gint64 animationStart;
    guint frameTimer;
    // The bar's X window as a cairo surface, the buffer a frame is composed in, and the parts a
    // sweep frame is put together from, all on the X server: the track on its backdrop, the
    // moving segment, and the track's shape that clips the segment at the ends.
    cairo_surface_t* windowSurface;
    cairo_surface_t* frameBuffer;
    cairo_surface_t* trackLayer;
    cairo_surface_t* segmentSprite;
    cairo_surface_t* trackMask;
    // Render pictures of those surfaces, in the same order, and the segment's width in device
    // pixels: what a sweep frame is drawn with.
    Picture windowPicture;
    Picture frameBufferPicture;
    Picture trackLayerPicture;
    Picture segmentSpritePicture;
    Picture trackMaskPicture;
    int segmentDeviceWidth;
    // Made at the first sweep on X11; null before, and where it could not be made.
    kestrova::platform::gtk::SweepPainter* painter;
    bool painterUnavailable;
    // The toplevel whose X window the bar lies in, while the bar is realized, and what its
    // events say, while the toolkit still counts every widget in it as mapped: a window manager
    // unmaps it on another workspace, or (compositing ones) leaves it mapped there and only
    // stops showing it; it iconifies it when it is minimised.
    GtkWidget* toplevel;
    GdkWindow* rootWindow;
    gulong toplevelHandlers[4];
    bool toplevelUnmapped;
    bool toplevelIconified;
    bool toplevelOnOtherWorkspace;
    int surfaceWidth;
    int surfaceHeight;
    int surfaceScale;
};

struct KestrovaProgressBarClass {
    GtkWidgetClass parentClass;
};

G_DEFINE_TYPE(KestrovaProgressBar, kestrova_progress_bar, GTK_TYPE_WIDGET)

KestrovaProgressBar* asBar(gpointer widget) { return reinterpret_cast<KestrovaProgressBar*>(widget); }

ProgressBarState stateOf(GtkWidget* widget) { return asBar(widget)->state; }

bool sweeps(const KestrovaProgressBar* bar) { return bar->state.indeterminate && bar->state.animating; }

// Painting

void setColor(cairo_t* cr, const Rgba& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

void capsule(cairo_t* cr, double x, double width, double height) {
    const double radius = std::min(height / 2, width / 2);
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, height / 2, radius, -pi / 2, pi / 2);
    cairo_arc(cr, x + radius, height / 2, radius, pi / 2, 3 * pi / 2);
    cairo_close_path(cr);
}

TrackSpan currentSpan(const KestrovaProgressBar* bar) {
    const ProgressBarState& state = bar->state;
    if (!state.indeterminate) {
        return kestrova::platform::gtk::determinateSpan(state.minimum, state.maximum, state.value);
    }
    if (!state.animating) return {0, 0};
    const gint64 now = g_get_monotonic_time();
    return kestrova::platform::gtk::indeterminateSpan(static_cast<double>(now - bar->animationStart) / 1e6);
}

// The window's material where the bar sits: the bar's window covers the background there.
Rgba backdropOf(KestrovaProgressBar* bar) {
    GtkWidget* widget = GTK_WIDGET(bar);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int y = 0;
    gtk_widget_translate_coordinates(widget, toplevel, 0, gtk_widget_get_allocated_height(widget) / 2, nullptr, &y);
    const int height = std::max(1, gtk_widget_get_allocated_height(toplevel));
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget));
    return bar->palette->materialAt(static_cast<double>(y) / height, composited);
}

void paint(KestrovaProgressBar* bar, cairo_t* cr, double width, double height) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, backdropOf(bar));
    cairo_paint(cr);
    cairo_restore(cr);

    capsule(cr, 0, width, height);
    setColor(cr, bar->palette->track);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    const TrackSpan span = currentSpan(bar);
    const double start = std::max(0.0, span.start) * width;
    const double end = std::min(1.0, span.end) * width;
    if (end > start) {
        // The fill keeps round ends inside the track; at the track's ends the clip rounds it.
        capsule(cr, start, std::max(end - start, height), height);
        setColor(cr, bar->palette->fill);
        cairo_fill(cr);
    }
    cairo_reset_clip(cr);
}

Display* xDisplayOf(KestrovaProgressBar* bar) {
    return cairo_xlib_surface_get_display(bar->windowSurface);
}

Picture pictureOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    return XRenderCreatePicture(cairo_xlib_surface_get_display(surface), cairo_xlib_surface_get_drawable(surface),
                                cairo_xlib_surface_get_xrender_format(surface), 0, nullptr);
}

void releaseSurfaces(KestrovaProgressBar* bar) {
    // The thread's requests on the pictures are handled before they are freed.
    if (bar->painter) bar->painter->stop();
    if (bar->windowSurface) {
        for (Picture* picture : {&bar->windowPicture, &bar->frameBufferPicture, &bar->trackLayerPicture,
                                 &bar->segmentSpritePicture, &bar->trackMaskPicture}) {
            if (*picture != None) XRenderFreePicture(xDisplayOf(bar), *picture);
            *picture = None;
        }
    }
    for (cairo_surface_t** surface :
         {&bar->trackMask, &bar->segmentSprite, &bar->trackLayer, &bar->frameBuffer, &bar->windowSurface}) {
        if (*surface) cairo_surface_destroy(*surface);
        *surface = nullptr;
    }
}

// Makes the surfaces for the bar's window at its present size and scale, once; false where they
// have no Render pictures to draw a frame with.
bool ensureSurfaces(KestrovaProgressBar* bar, GdkWindow* window, int width, int height, int scale) {
    if (bar->windowSurface && bar->surfaceWidth == width && bar->surfaceHeight == height &&
        bar->surfaceScale == scale) {
        return bar->windowPicture != None;
    }
    releaseSurfaces(bar);
    bar->windowSurface = cairo_xlib_surface_create(
        gdk_x11_display_get_xdisplay(gdk_window_get_display(window)), gdk_x11_window_get_xid(window),
        gdk_x11_visual_get_xvisual(gdk_window_get_visual(window)), width * scale, height * scale);
    cairo_surface_set_device_scale(bar->windowSurface, scale, scale);
    bar->surfaceWidth = width;
    bar->surfaceHeight = height;
    bar->surfaceScale = scale;
    const auto similar = [bar](cairo_content_t content, int w, int h) {
        return cairo_surface_create_similar(bar->windowSurface, content, w, h);
    };
    bar->frameBuffer = similar(CAIRO_CONTENT_COLOR_ALPHA, width, height);

    bar->trackLayer = similar(CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(bar->trackLayer);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, backdropOf(bar));
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    capsule(cr, 0, width, height);
    setColor(cr, bar->palette->track);
    cairo_fill(cr);
    cairo_destroy(cr);

    const double segmentWidth = std::max(kestrova::platform::gtk::indeterminateSegmentLength * width,
                                         static_cast<double>(height));
    bar->segmentSprite = similar(CAIRO_CONTENT_COLOR_ALPHA, static_cast<int>(std::ceil(segmentWidth)), height);
    cr = cairo_create(bar->segmentSprite);
    capsule(cr, 0, segmentWidth, height);
    setColor(cr, bar->palette->fill);
    cairo_fill(cr);
    cairo_destroy(cr);

    bar->trackMask = similar(CAIRO_CONTENT_ALPHA, width, height);
    cr = cairo_create(bar->trackMask);
    capsule(cr, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(bar->windowSurface) != CAIRO_STATUS_SUCCESS) return false;
    for (cairo_surface_t* surface : {bar->frameBuffer, bar->trackLayer, bar->segmentSprite, bar->trackMask}) {
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_XLIB || !cairo_xlib_surface_get_xrender_format(surface)) {
            return false;
        }
    }
    bar->windowPicture = pictureOf(bar->windowSurface);
    bar->frameBufferPicture = pictureOf(bar->frameBuffer);
    bar->trackLayerPicture = pictureOf(bar->trackLayer);
    bar->segmentSpritePicture = pictureOf(bar->segmentSprite);
    bar->trackMaskPicture = pictureOf(bar->trackMask);
    bar->segmentDeviceWidth = cairo_xlib_surface_get_width(bar->segmentSprite);
    return true;
}

// What the painter thread and the main loop's frames draw with, at the bar's device size.
kestrova::platform::gtk::SweepPictures sweepPicturesOf(const KestrovaProgressBar* bar, int deviceWidth, int deviceHeight) {
    return {static_cast<std::uint32_t>(bar->windowPicture),
            static_cast<std::uint32_t>(bar->frameBufferPicture),
            static_cast<std::uint32_t>(bar->trackLayerPicture),
            static_cast<std::uint32_t>(bar->segmentSpritePicture),
            static_cast<std::uint32_t>(bar->trackMaskPicture),
            deviceWidth,
            deviceHeight,
            bar->segmentDeviceWidth};
}

// A frame's requests on the toolkit's connection.
class XlibRequests final : public kestrova::platform::gtk::SweepFrameTarget {
public:
    explicit XlibRequests(Display* display) : display_(display) {}
    void composite(Operator op, std::uint32_t source, std::uint32_t mask, std::uint32_t destination, int sourceX,
                   int x, int width, int height) override {
        XRenderComposite(display_, op == Operator::over ? PictOpOver : PictOpSrc, source, mask, destination, sourceX,
                         0, x, 0, x, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    void flush() override { XFlush(display_); }

private:
    Display* display_;
};

// Draws one sweep frame straight into the bar's window, as the painter thread does.
void drawFrame(KestrovaProgressBar* bar) {
    GtkWidget* widget = GTK_WIDGET(bar);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gdk_window_has_native(window) || !sweeps(bar)) {
        gtk_widget_queue_draw(widget);
        return;
    }
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0) return;
    if (!ensureSurfaces(bar, window, width, height, scale)) {
        // Without Render pictures the frame is drawn by the toolkit, as on Wayland.
        gtk_widget_queue_draw(widget);
        return;
    }
    XlibRequests requests(xDisplayOf(bar));
    drawSweepFrame(sweepPicturesOf(bar, width * scale, height * scale), currentSpan(bar), requests);
}

// Gives the frames to the painter thread, made for the first sweep. False where no thread or
// pictures can be had: the main loop's timer goes on drawing them.
bool handOverToPainter(KestrovaProgressBar* bar) {
    GtkWidget* widget = GTK_WIDGET(bar);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (bar->painterUnavailable || !window || !gdk_window_has_native(window) || !sweeps(bar)) return false;
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0 || !ensureSurfaces(bar, window, width, height, scale)) return false;
    if (!bar->painter) {
        GdkDisplay* display = gdk_window_get_display(window);
        auto painter = kestrova::platform::gtk::SweepPainter::open(
            gdk_display_get_name(display),
            std::chrono::milliseconds(kestrova::platform::gtk::progressBarFrameIntervalMilliseconds));
        if (!painter) {
            bar->painterUnavailable = true;
            return false;
        }
        bar->painter = painter.release();
    }
    // The pictures were made on the toolkit's connection: the other one may use them once the
    // server has them.
    XSync(xDisplayOf(bar), False);
    bar->painter->start(sweepPicturesOf(bar, width * scale, height * scale), bar->animationStart);
    return true;
}

gboolean frameDue(gpointer data) {
    KestrovaProgressBar* bar = asBar(data);
    if (handOverToPainter(bar)) {
        bar->frameTimer = 0;
        return G_SOURCE_REMOVE;
    }
    drawFrame(bar);
    return G_SOURCE_CONTINUE;
}

// The timer runs only while there is motion to show on screen.
void updateFrameTimer(KestrovaProgressBar* bar) {
    const bool wanted = sweeps(bar) && gtk_widget_get_mapped(GTK_WIDGET(bar)) && !bar->toplevelUnmapped &&
                        !bar->toplevelIconified && !bar->toplevelOnOtherWorkspace;
    if (!wanted && bar->painter) bar->painter->stop();
    if (wanted && bar->painter && bar->painter->isDrawing()) return;
    // The first frame, and the hand-over to the painter, come one interval after the map.
    if (wanted && bar->frameTimer == 0) {
        bar->frameTimer = g_timeout_add_full(G_PRIORITY_DEFAULT, kestrova::platform::gtk::progressBarFrameIntervalMilliseconds,
                                             frameDue, bar, nullptr);
        g_source_set_name_by_id(bar->frameTimer, "kestrova progress frame");
    } else if (!wanted && bar->frameTimer != 0) {
        g_source_remove(bar->frameTimer);
        bar->frameTimer = 0;
    }
}

// Widget

// Whether the window manager keeps the toplevel on a workspace other than the one shown. A window
// on every workspace (0xffffffff), or one without either property, counts as shown.
bool onOtherWorkspace(KestrovaProgressBar* bar) {
    GdkWindow* window = bar->toplevel ? gtk_widget_get_window(bar->toplevel) : nullptr;
    if (!window || !GDK_IS_X11_WINDOW(window)) return false;
    GdkDisplay* display = gdk_window_get_display(window);
    const std::optional<unsigned long> workspace =
        propertyItem(display, GDK_WINDOW_XID(window), "_NET_WM_DESKTOP", XA_CARDINAL);
    const std::optional<unsigned long> current =
        propertyItem(display, DefaultRootWindow(GDK_WINDOW_XDISPLAY(window)), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    return workspace && current && *workspace != 0xffffffffUL && *workspace != *current;
}

gboolean toplevelMapped(GtkWidget*, GdkEvent*, gpointer data) {
    KestrovaProgressBar* bar = asBar(data);
    bar->toplevelUnmapped = false;
    bar->toplevelOnOtherWorkspace = onOtherWorkspace(bar);
    updateFrameTimer(bar);
    return FALSE;
}

gboolean toplevelUnmappedEvent(GtkWidget*, GdkEvent*, gpointer data) {
    KestrovaProgressBar* bar = asBar(data);
    bar->toplevelUnmapped = true;
    updateFrameTimer(bar);
    return FALSE;
}

gboolean toplevelStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    KestrovaProgressBar* bar = asBar(data);
    bar->toplevelIconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    updateFrameTimer(bar);
    return FALSE;
}

void workspacesMayHaveChanged(KestrovaProgressBar* bar) {
    const bool other = onOtherWorkspace(bar);
    if (other == bar->toplevelOnOtherWorkspace) return;
    bar->toplevelOnOtherWorkspace = other;
    updateFrameTimer(bar);
}

gboolean toplevelPropertyChanged(GtkWidget*, GdkEventProperty* event, gpointer data) {
    if (event->atom == gdk_atom_intern_static_string("_NET_WM_DESKTOP")) workspacesMayHaveChanged(asBar(data));
    return FALSE;
}

// The root window's property changes reach GDK's event filters only.
GdkFilterReturn rootEvent(GdkXEvent* native, GdkEvent*, gpointer data) {
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == PropertyNotify && event->xproperty.atom == gdk_x11_get_xatom_by_name("_NET_CURRENT_DESKTOP")) {
        workspacesMayHaveChanged(asBar(data));
    }
    return GDK_FILTER_CONTINUE;
}

void watchToplevel(KestrovaProgressBar* bar) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(bar));
    if (!gtk_widget_is_toplevel(toplevel)) return;
    bar->toplevel = toplevel;
    bar->toplevelHandlers[0] = g_signal_connect(toplevel, "map-event", G_CALLBACK(toplevelMapped), bar);
    bar->toplevelHandlers[1] = g_signal_connect(toplevel, "unmap-event", G_CALLBACK(toplevelUnmappedEvent), bar);
    bar->toplevelHandlers[2] = g_signal_connect(toplevel, "window-state-event", G_CALLBACK(toplevelStateChanged), bar);
    bar->toplevelHandlers[3] =
        g_signal_connect(toplevel, "property-notify-event", G_CALLBACK(toplevelPropertyChanged), bar);
    GdkWindow* window = gtk_widget_get_window(toplevel);
    bar->toplevelIconified = window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    bar->toplevelUnmapped = false;
    if (window && GDK_IS_X11_WINDOW(window)) {
        GdkWindow* root = gdk_screen_get_root_window(gdk_window_get_screen(window));
        gdk_window_set_events(window,
                              static_cast<GdkEventMask>(gdk_window_get_events(window) | GDK_PROPERTY_CHANGE_MASK));
        kestrova::platform::gtk::selectRootPropertyChanges(root);
        gdk_window_add_filter(root, rootEvent, bar);
        bar->rootWindow = root;
    }
    bar->toplevelOnOtherWorkspace = onOtherWorkspace(bar);
}

void unwatchToplevel(KestrovaProgressBar* bar) {
    if (!bar->toplevel) return;
    if (bar->rootWindow) gdk_window_remove_filter(bar->rootWindow, rootEvent, bar);
    bar->rootWindow = nullptr;
    for (gulong& handler : bar->toplevelHandlers) {
        g_signal_handler_disconnect(bar->toplevel, handler);
        handler = 0;
    }
    bar->toplevel = nullptr;
    bar->toplevelUnmapped = false;
    bar->toplevelIconified = false;
    bar->toplevelOnOtherWorkspace = false;
}

gboolean draw(GtkWidget* widget, cairo_t* cr) {
    paint(asBar(widget), cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return TRUE;
}

void realize(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    // A native window of its own lets a frame be drawn without repainting anything around it.
    // Wayland has no native child windows: there each frame goes through GTK's drawing.
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) gdk_window_ensure_native(window);
    gtk_widget_set_window(widget, window);
    gtk_widget_register_window(widget, window);
    gtk_widget_set_realized(widget, TRUE);
    watchToplevel(asBar(widget));
}

void unrealize(GtkWidget* widget) {
    unwatchToplevel(asBar(widget));
    releaseSurfaces(asBar(widget));
    GTK_WIDGET_CLASS(kestrova_progress_bar_parent_class)->unrealize(widget);
}

void sizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    GtkAllocation previous;
    gtk_widget_get_allocation(widget, &previous);
    // The track's backdrop depends on where in the window the bar sits.
    if (previous.x != allocation->x || previous.y != allocation->y || previous.width != allocation->width ||
        previous.height != allocation->height) {
        releaseSurfaces(asBar(widget));
        // The painter stopped with the old pictures; the timer makes new ones and hands over.
        updateFrameTimer(asBar(widget));
    }
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget)) {
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    }
}

void map(GtkWidget* widget) {
    GTK_WIDGET_CLASS(kestrova_progress_bar_parent_class)->map(widget);
    updateFrameTimer(asBar(widget));
}

void unmap(GtkWidget* widget) {
    GTK_WIDGET_CLASS(kestrova_progress_bar_parent_class)->unmap(widget);
    updateFrameTimer(asBar(widget));
}

void destroy(GtkWidget* widget) {
    KestrovaProgressBar* bar = asBar(widget);
    if (bar->frameTimer != 0) {
        g_source_remove(bar->frameTimer);
        bar->frameTimer = 0;
    }
    delete bar->painter;
    bar->painter = nullptr;
    GTK_WIDGET_CLASS(kestrova_progress_bar_parent_class)->destroy(widget);
}

void kestrova_progress_bar_class_init(KestrovaProgressBarClass* barClass) {
    auto* widgetClass = GTK_WIDGET_CLASS(barClass);
    widgetClass->draw = draw;
    widgetClass->realize = realize;
    widgetClass->unrealize = unrealize;
    widgetClass->size_allocate = sizeAllocate;
    widgetClass->map = map;
    widgetClass->unmap = unmap;
    widgetClass->destroy = destroy;
    gtk_widget_class_set_accessible_type(widgetClass, kestrova::platform::gtk::progressBarAccessibleType(stateOf));
    gtk_widget_class_set_css_name(widgetClass, "progressbar");
}

void kestrova_progress_bar_init(KestrovaProgressBar* bar) {
    gtk_widget_set_has_window(GTK_WIDGET(bar), TRUE);
    bar->state = ProgressBarState{};
    bar->palette = nullptr;
    bar->animationStart = g_get_monotonic_time();
    bar->frameTimer = 0;
    bar->windowSurface = nullptr;
    bar->frameBuffer = nullptr;
    bar->trackLayer = nullptr;
    bar->segmentSprite = nullptr;
    bar->trackMask = nullptr;
    bar->windowPicture = None;
    bar->frameBufferPicture = None;
    bar->trackLayerPicture = None;
    bar->segmentSpritePicture = None;
    bar->trackMaskPicture = None;
    bar->segmentDeviceWidth = 0;
    bar->painter = nullptr;
    bar->painterUnavailable = false;
    bar->toplevel = nullptr;
    bar->rootWindow = nullptr;
    for (gulong& handler : bar->toplevelHandlers) handler = 0;
    bar->toplevelUnmapped = false;
    bar->toplevelIconified = false;
    bar->toplevelOnOtherWorkspace = false;
    bar->surfaceWidth = 0;
    bar->surfaceHeight = 0;
    bar->surfaceScale = 0;
}

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* progressBarNew(const Palette& palette) {
    auto* bar = asBar(g_object_new(kestrova_progress_bar_get_type(), nullptr));
    bar->palette = &palette;
    return GTK_WIDGET(bar);
}

void progressBarSetState(GtkWidget* widget, const ProgressBarState& state) {
    KestrovaProgressBar* bar = asBar(widget);
    if (bar->state == state) return;
    const ProgressBarState previous = bar->state;
    const bool startsSweeping = !sweeps(bar) && state.indeterminate && state.animating;
    bar->state = state;
    if (startsSweeping) bar->animationStart = g_get_monotonic_time();
    updateFrameTimer(bar);
    gtk_widget_queue_draw(widget);
    announceProgressBarChange(widget, previous, state);
}

void progressBarSetPalette(GtkWidget* widget, const Palette& palette) {
    asBar(widget)->palette = &palette;
    releaseSurfaces(asBar(widget));
    updateFrameTimer(asBar(widget));
    gtk_widget_queue_draw(widget);
}

} // namespace kestrova::platform::gtk

// The bar has its own native child window, so a frame touches neither the toolkit's widget tree nor
// the window's other pixels. Each sweep frame is composed in a server-side buffer and copied in one
// step, so no half-drawn frame is ever on screen; a frame is three Render requests on pictures made
// once, with nothing allocated or built on our side. The sweep's position follows the monotonic
// clock, so late frames do not slow it. On X11 SweepPainter's thread draws the frames once the
// pictures are made, and the main loop wakes only for its own work; without that thread the main
// loop's timer draws them. Each change of the value is sent to assistive technology with the new
// value. The pixels around the rounded ends take the material's colour at the bar's height rather
// than the window's drawn background (the same within a 6-pixel band).
#include "platform/gtk/widgets/ProgressBarWidget.h"

#include "platform/gtk/accessibility/ProgressBarAccessible.h"
#include "platform/drawing/ProgressBarGeometry.h"
#include "platform/linux/x11/SweepPainter.h"
#include "platform/gtk/widgets/ToplevelWatch.h"

#include <X11/extensions/Xrender.h>
#include <cairo-xlib-xrender.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

namespace drawing = kestrova::platform::drawing;
namespace linux = kestrova::platform::linux;

using kestrova::platform::gtk::ToplevelWatch;

// A cairo surface, destroyed with its owner.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A Render picture of an Xlib surface, freed on the X server with its owner.
class RenderPicture {
public:
    RenderPicture() = default;
    explicit RenderPicture(cairo_surface_t* surface) : display_(cairo_xlib_surface_get_display(surface)) {
        cairo_surface_flush(surface);
        picture_ = XRenderCreatePicture(display_, cairo_xlib_surface_get_drawable(surface),
                                        cairo_xlib_surface_get_xrender_format(surface), 0, nullptr);
    }
    ~RenderPicture() {
        if (picture_ != None) XRenderFreePicture(display_, picture_);
    }
    RenderPicture(RenderPicture&& other) noexcept
        : display_(other.display_), picture_(std::exchange(other.picture_, None)) {}
    RenderPicture& operator=(RenderPicture&& other) noexcept {
        std::swap(display_, other.display_);
        std::swap(picture_, other.picture_);
        return *this;
    }

    Picture get() const { return picture_; }
    explicit operator bool() const { return picture_ != None; }

private:
    Display* display_ = nullptr;
    Picture picture_ = None;
};

// A main-loop source, removed with its owner unless it has ended by itself.
class SourceId {
public:
    SourceId() = default;
    ~SourceId() { reset(); }
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;

    void reset(guint id = 0) {
        if (id_ != 0) g_source_remove(id_);
        id_ = id;
    }
    // The source ended itself (G_SOURCE_REMOVE): there is nothing left to remove.
    void forget() { id_ = 0; }
    explicit operator bool() const { return id_ != 0; }

private:
    guint id_ = 0;
};

// The bar's X window as a cairo surface, the buffer a frame is composed in, and the parts a sweep
// frame is put together from, all on the X server, at one size and scale of the bar: the track on
// its backdrop, the moving segment, and the track's shape that clips the segment at the ends.
struct SweepSurfaces {
    int width = 0;
    int height = 0;
    int scale = 0;
    Surface window;
    Surface frameBuffer;
    Surface trackLayer;
    Surface segmentSprite;
    Surface trackMask;
    // Render pictures of those surfaces, in the same order, where Render can draw them (freed
    // before the surfaces), and the segment's width in device pixels: what a sweep frame is drawn
    // with.
    RenderPicture windowPicture;
    RenderPicture frameBufferPicture;
    RenderPicture trackLayerPicture;
    RenderPicture segmentSpritePicture;
    RenderPicture trackMaskPicture;
    int segmentDeviceWidth = 0;

    Display* display() const { return cairo_xlib_surface_get_display(window.get()); }

    drawing::SweepPictures pictures() const {
        return {static_cast<std::uint32_t>(windowPicture.get()),
                static_cast<std::uint32_t>(frameBufferPicture.get()),
                static_cast<std::uint32_t>(trackLayerPicture.get()),
                static_cast<std::uint32_t>(segmentSpritePicture.get()),
                static_cast<std::uint32_t>(trackMaskPicture.get()),
                width * scale,
                height * scale,
                segmentDeviceWidth};
    }
};

struct KestrovaProgressBar;
void updateFrameTimer(KestrovaProgressBar* bar);

// What the bar holds. GObject allocates instances without running C++ constructors: this is made
// when the instance is and deleted when it is finalized.
struct BarState {
    drawing::ProgressBarState state;
    const drawing::Palette* palette = nullptr;
    gint64 animationStart = g_get_monotonic_time();
    SourceId frameTimer;
    std::optional<SweepSurfaces> surfaces;
    // Made at the first sweep on X11; null before, and where it could not be made. Ends before
    // the surfaces, whose pictures its thread draws with.
    std::unique_ptr<linux::SweepPainter> painter;
    bool painterUnavailable = false;
    std::unique_ptr<ToplevelWatch> toplevel;
};

struct KestrovaProgressBar {
    GtkWidget parent;
    BarState* self;
};

struct KestrovaProgressBarClass {
    GtkWidgetClass parentClass;
};

G_DEFINE_TYPE(KestrovaProgressBar, kestrova_progress_bar, GTK_TYPE_WIDGET)

KestrovaProgressBar* asBar(gpointer widget) { return reinterpret_cast<KestrovaProgressBar*>(widget); }

BarState& stateOfBar(KestrovaProgressBar* bar) { return *bar->self; }

drawing::ProgressBarState stateOf(GtkWidget* widget) { return asBar(widget)->self->state; }

bool sweeps(const KestrovaProgressBar* bar) { return bar->self->state.indeterminate && bar->self->state.animating; }

// Painting

void setColor(cairo_t* cr, const drawing::Rgba& color) {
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

drawing::TrackSpan currentSpan(const KestrovaProgressBar* bar) {
    const drawing::ProgressBarState& state = bar->self->state;
    if (!state.indeterminate) {
        return kestrova::platform::drawing::determinateSpan(state.minimum, state.maximum, state.value);
    }
    if (!state.animating) return {0, 0};
    const gint64 now = g_get_monotonic_time();
    return kestrova::platform::drawing::indeterminateSpan(static_cast<double>(now - bar->self->animationStart) / 1e6);
}

// The window's material where the bar sits: the bar's window covers the background there.
drawing::Rgba backdropOf(KestrovaProgressBar* bar) {
    GtkWidget* widget = GTK_WIDGET(bar);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int y = 0;
    gtk_widget_translate_coordinates(widget, toplevel, 0, gtk_widget_get_allocated_height(widget) / 2, nullptr, &y);
    const int height = std::max(1, gtk_widget_get_allocated_height(toplevel));
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget));
    return bar->self->palette->materialAt(static_cast<double>(y) / height, composited);
}

void paint(KestrovaProgressBar* bar, cairo_t* cr, double width, double height) {
    const drawing::Palette& palette = *bar->self->palette;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, backdropOf(bar));
    cairo_paint(cr);
    cairo_restore(cr);

    capsule(cr, 0, width, height);
    setColor(cr, palette.track);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    const drawing::TrackSpan span = currentSpan(bar);
    const double start = std::max(0.0, span.start) * width;
    const double end = std::min(1.0, span.end) * width;
    if (end > start) {
        // The fill keeps round ends inside the track; at the track's ends the clip rounds it.
        capsule(cr, start, std::max(end - start, height), height);
        setColor(cr, palette.fill);
        cairo_fill(cr);
    }
    cairo_reset_clip(cr);
}

void releaseSurfaces(KestrovaProgressBar* bar) {
    BarState& self = stateOfBar(bar);
    // The thread's requests on the pictures are handled before they are freed.
    if (self.painter) self.painter->stop();
    self.surfaces.reset();
}

// Makes the surfaces for the bar's window at its present size and scale, once; false where they
// have no Render pictures to draw a frame with.
bool ensureSurfaces(KestrovaProgressBar* bar, GdkWindow* window, int width, int height, int scale) {
    BarState& self = stateOfBar(bar);
    if (self.surfaces && self.surfaces->width == width && self.surfaces->height == height &&
        self.surfaces->scale == scale) {
        return static_cast<bool>(self.surfaces->windowPicture);
    }
    releaseSurfaces(bar);
    SweepSurfaces& surfaces = self.surfaces.emplace();
    surfaces.window.reset(cairo_xlib_surface_create(
        gdk_x11_display_get_xdisplay(gdk_window_get_display(window)), gdk_x11_window_get_xid(window),
        gdk_x11_visual_get_xvisual(gdk_window_get_visual(window)), width * scale, height * scale));
    cairo_surface_set_device_scale(surfaces.window.get(), scale, scale);
    surfaces.width = width;
    surfaces.height = height;
    surfaces.scale = scale;
    const auto similar = [&surfaces](cairo_content_t content, int w, int h) {
        return Surface(cairo_surface_create_similar(surfaces.window.get(), content, w, h));
    };
    surfaces.frameBuffer = similar(CAIRO_CONTENT_COLOR_ALPHA, width, height);

    surfaces.trackLayer = similar(CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(surfaces.trackLayer.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, backdropOf(bar));
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    capsule(cr, 0, width, height);
    setColor(cr, self.palette->track);
    cairo_fill(cr);
    cairo_destroy(cr);

    const double segmentWidth = std::max(kestrova::platform::drawing::indeterminateSegmentLength * width,
                                         static_cast<double>(height));
    surfaces.segmentSprite = similar(CAIRO_CONTENT_COLOR_ALPHA, static_cast<int>(std::ceil(segmentWidth)), height);
    cr = cairo_create(surfaces.segmentSprite.get());
    capsule(cr, 0, segmentWidth, height);
    setColor(cr, self.palette->fill);
    cairo_fill(cr);
    cairo_destroy(cr);

    surfaces.trackMask = similar(CAIRO_CONTENT_ALPHA, width, height);
    cr = cairo_create(surfaces.trackMask.get());
    capsule(cr, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(surfaces.window.get()) != CAIRO_STATUS_SUCCESS) return false;
    for (const Surface* surface :
         {&surfaces.frameBuffer, &surfaces.trackLayer, &surfaces.segmentSprite, &surfaces.trackMask}) {
        if (cairo_surface_status(surface->get()) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(surface->get()) != CAIRO_SURFACE_TYPE_XLIB ||
            !cairo_xlib_surface_get_xrender_format(surface->get())) {
            return false;
        }
    }
    surfaces.windowPicture = RenderPicture(surfaces.window.get());
    surfaces.frameBufferPicture = RenderPicture(surfaces.frameBuffer.get());
    surfaces.trackLayerPicture = RenderPicture(surfaces.trackLayer.get());
    surfaces.segmentSpritePicture = RenderPicture(surfaces.segmentSprite.get());
    surfaces.trackMaskPicture = RenderPicture(surfaces.trackMask.get());
    surfaces.segmentDeviceWidth = cairo_xlib_surface_get_width(surfaces.segmentSprite.get());
    return true;
}

// A frame's requests on the toolkit's connection.
class XlibRequests final : public kestrova::platform::drawing::SweepFrameTarget {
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
    const SweepSurfaces& surfaces = *bar->self->surfaces;
    XlibRequests requests(surfaces.display());
    drawing::drawSweepFrame(surfaces.pictures(), currentSpan(bar), requests);
}

// Gives the frames to the painter thread, made for the first sweep. False where no thread or
// pictures can be had: the main loop's timer goes on drawing them.
bool handOverToPainter(KestrovaProgressBar* bar) {
    BarState& self = stateOfBar(bar);
    GtkWidget* widget = GTK_WIDGET(bar);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (self.painterUnavailable || !window || !gdk_window_has_native(window) || !sweeps(bar)) return false;
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0 || !ensureSurfaces(bar, window, width, height, scale)) return false;
    if (!self.painter) {
        GdkDisplay* display = gdk_window_get_display(window);
        self.painter = linux::SweepPainter::open(
            gdk_display_get_name(display),
            std::chrono::milliseconds(kestrova::platform::gtk::progressBarFrameIntervalMilliseconds));
        if (!self.painter) {
            self.painterUnavailable = true;
            return false;
        }
    }
    // The pictures were made on the toolkit's connection: the other one may use them once the
    // server has them.
    XSync(self.surfaces->display(), False);
    self.painter->start(self.surfaces->pictures(), self.animationStart);
    return true;
}

gboolean frameDue(gpointer data) {
    KestrovaProgressBar* bar = asBar(data);
    if (handOverToPainter(bar)) {
        bar->self->frameTimer.forget();
        return G_SOURCE_REMOVE;
    }
    drawFrame(bar);
    return G_SOURCE_CONTINUE;
}

// The timer runs only while there is motion to show on screen.
void updateFrameTimer(KestrovaProgressBar* bar) {
    BarState& self = stateOfBar(bar);
    const bool wanted = sweeps(bar) && gtk_widget_get_mapped(GTK_WIDGET(bar)) &&
                        !(self.toplevel && self.toplevel->hidesContent());
    if (!wanted && self.painter) self.painter->stop();
    if (wanted && self.painter && self.painter->isDrawing()) return;
    // The first frame, and the hand-over to the painter, come one interval after the map.
    if (wanted && !self.frameTimer) {
        const guint timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, kestrova::platform::gtk::progressBarFrameIntervalMilliseconds, frameDue, bar, nullptr);
        g_source_set_name_by_id(timer, "kestrova progress frame");
        self.frameTimer.reset(timer);
    } else if (!wanted && self.frameTimer) {
        self.frameTimer.reset();
    }
}

// Widget

void watchToplevel(KestrovaProgressBar* bar) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(bar));
    if (!gtk_widget_is_toplevel(toplevel)) return;
    bar->self->toplevel = std::make_unique<ToplevelWatch>(toplevel, [bar] { updateFrameTimer(bar); });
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
    asBar(widget)->self->toplevel.reset();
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
    BarState& self = stateOfBar(asBar(widget));
    self.frameTimer.reset();
    self.painter.reset();
    GTK_WIDGET_CLASS(kestrova_progress_bar_parent_class)->destroy(widget);
}

void finalize(GObject* object) {
    delete std::exchange(asBar(object)->self, nullptr);
    G_OBJECT_CLASS(kestrova_progress_bar_parent_class)->finalize(object);
}

void kestrova_progress_bar_class_init(KestrovaProgressBarClass* barClass) {
    G_OBJECT_CLASS(barClass)->finalize = finalize;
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
    bar->self = new BarState;
}

} // namespace

namespace kestrova::platform::gtk {

GtkWidget* progressBarNew(const drawing::Palette& palette) {
    auto* bar = asBar(g_object_new(kestrova_progress_bar_get_type(), nullptr));
    bar->self->palette = &palette;
    return GTK_WIDGET(bar);
}

void progressBarSetState(GtkWidget* widget, const drawing::ProgressBarState& state) {
    KestrovaProgressBar* bar = asBar(widget);
    BarState& self = stateOfBar(bar);
    if (self.state == state) return;
    const drawing::ProgressBarState previous = self.state;
    const bool startsSweeping = !sweeps(bar) && state.indeterminate && state.animating;
    self.state = state;
    if (startsSweeping) self.animationStart = g_get_monotonic_time();
    updateFrameTimer(bar);
    gtk_widget_queue_draw(widget);
    announceProgressBarChange(widget, previous, state);
}

void progressBarSetPalette(GtkWidget* widget, const drawing::Palette& palette) {
    asBar(widget)->self->palette = &palette;
    releaseSurfaces(asBar(widget));
    updateFrameTimer(asBar(widget));
    gtk_widget_queue_draw(widget);
}

} // namespace kestrova::platform::gtk

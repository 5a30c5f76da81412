// Drawing the application's encoded icon.
// [X] our SVG renderer first; GdkPixbufLoader only for what it declines
#include "platform/gtk/IconRendering.h"

#include "platform/gtk/SimpleSvgRenderer.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

namespace kestrova::platform::gtk {
namespace {

// Turns encoded image bytes into square ARGB32 cairo drawings, returned as a surface with optional
// rounded corners or as a pixbuf. Both entry points hand a fresh context to drawImage, which tries
// SimpleSvgDocument first and otherwise decodes through a GdkPixbufLoader. FitBox carries the
// target size to the loader's size-prepared handler, so a raster image is scaled while it is
// decoded.
struct FitBox {
    int width;
    int height;
};

// The smaller ratio keeps the whole image inside the box: 200x100 in a box of 64 gives min(0.32,
// 0.64) and a size of 64x32. The lower limit of 1 matters for very thin images: 1000x2 would
// otherwise round to a height of 0.
void fitIntoBox(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const auto* box = static_cast<const FitBox*>(data);
    if (width <= 0 || height <= 0) return;
    const double factor = std::min(static_cast<double>(box->width) / width, static_cast<double>(box->height) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * factor))),
                               std::max(1, static_cast<int>(std::lround(height * factor))));
}

GdkPixbuf* decodeWithLoader(std::string_view encodedData, int pixels) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The handler gets a pointer to this local, which is enough because the signal comes only
    // during the write or the close below.
    FitBox box{pixels, pixels};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(fitIntoBox), &box);
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(encodedData.data()),
                                                 encodedData.size(), nullptr);
    // Closing marks the end of the data, and some errors, such as a truncated image, may surface
    // only here, so both results must be good.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf, so our reference has to be taken before the loader is released.
    if (image) g_object_ref(image);
    g_object_unref(loader);
    return image;
}

// Draws the image fitted and centred into a square of `pixels` device pixels.
bool drawImage(cairo_t* cr, std::string_view encodedData, int pixels) {
    if (encodedData.empty()) return false;
    if (const auto document = SimpleSvgDocument::parse(encodedData)) {
        document->draw(cr, pixels, pixels);
        return true;
    }
    GdkPixbuf* image = decodeWithLoader(encodedData, pixels);
    if (!image) return false;
    const int width = gdk_pixbuf_get_width(image);
    const int height = gdk_pixbuf_get_height(image);
    // The decoded size need not fill the square: 300x200 decoded for 64 pixels is 64x43, so the
    // factor is 1 and the image moves down by 10.5.
    const double factor = std::min(static_cast<double>(pixels) / width, static_cast<double>(pixels) / height);
    cairo_save(cr);
    cairo_translate(cr, (pixels - width * factor) / 2, (pixels - height * factor) / 2);
    cairo_scale(cr, factor, factor);
    gdk_cairo_set_source_pixbuf(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    g_object_unref(image);
    return true;
}

void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
    // A radius above half the shorter side would make the arcs overlap; a 64x64 square with radius
    // 40 gets 32, a circle.
    radius = std::min({radius, width / 2, height / 2});
    const double pi = 3.14159265358979323846;
    // Without a new sub-path, cairo would draw a line from any current point to the first arc. The
    // straight edges come from cairo_arc joining each arc to the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, width - radius, radius, radius, -pi / 2, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, pi / 2);
    cairo_arc(cr, radius, height - radius, radius, pi / 2, pi);
    cairo_arc(cr, radius, radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

} // namespace

cairo_surface_t* renderIconTile(std::string_view encodedData, int size, double cornerRadius, int scale) {
    const int pixels = size * scale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    if (cornerRadius > 0) {
        roundedRectangle(cr, pixels, pixels, cornerRadius * scale);
        cairo_clip(cr);
    }
    drawImage(cr, encodedData, pixels);
    cairo_destroy(cr);
    // Set only after drawing, which works in device pixels: 48 points at scale 2 are drawn as 96
    // pixels, and an earlier device scale would enlarge them again.
    cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

GdkPixbuf* renderIconPixbuf(std::string_view encodedData, int pixels) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    const bool drawn = drawImage(cr, encodedData, pixels);
    cairo_destroy(cr);
    // The pixels are copied into the pixbuf, so the surface can be destroyed right after.
    GdkPixbuf* pixbuf = drawn ? gdk_pixbuf_get_from_surface(surface, 0, 0, pixels, pixels) : nullptr;
    cairo_surface_destroy(surface);
    return pixbuf;
}

} // namespace kestrova::platform::gtk

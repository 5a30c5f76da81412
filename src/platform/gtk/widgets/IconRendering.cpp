/*
 * Renders an image into a square of device pixels, as a cairo surface for a tile or as a pixbuf.
 * Both ways go through drawImage, which tries one stored PNG bitmap first and then the encoded
 * data, decoded by gdk-pixbuf. Either source is fitted with its proportions kept and centred, and
 * what it does not cover stays transparent. The caller owns the result.
 */
#include "platform/gtk/widgets/IconRendering.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

namespace kestrova::platform::gtk {
namespace {

struct FitBox {
    int width;
    int height;
};

// Runs on the loader's size-prepared signal, before the pixels are decoded, so the image comes out
// already fitted: 200 x 100 in a box of 48 becomes 48 x 24. The lower bound of 1 keeps the height
// of a 1000 x 1 image from rounding to 0.
void fitIntoBox(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const auto* box = static_cast<const FitBox*>(data);
    if (width <= 0 || height <= 0) return;
    const double factor = std::min(static_cast<double>(box->width) / width, static_cast<double>(box->height) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * factor))),
                               std::max(1, static_cast<int>(std::lround(height * factor))));
}

GdkPixbuf* decodeWithLoader(std::string_view encodedData, int pixels) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    FitBox box{pixels, pixels};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(fitIntoBox), &box);
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(encodedData.data()),
                                                 encodedData.size(), nullptr);
    // Closed even after a failed write, since a loader must not be released open; data cut short
    // may only show as an error here.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf, so a reference is taken before the loader goes.
    if (image) g_object_ref(image);
    g_object_unref(loader);
    return image;
}

struct PngReader {
    std::string_view remaining;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // cairo wants the full length or an error; a truncated PNG ends in a surface with an error
    // status.
    if (reader->remaining.size() < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->remaining.data(), length, data);
    reader->remaining.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

// The smallest bitmap at least `pixels` wide, else the largest one.
const ImageRepresentation* bestRepresentation(const Image& image, int pixels) {
    const ImageRepresentation* smallestFitting = nullptr;
    const ImageRepresentation* largest = nullptr;
    for (const auto& representation : image.representations) {
        // Of 16, 32 and 64, a request for 24 takes 32 and one for 128 takes 64.
        if (representation.pixels >= pixels && (!smallestFitting || representation.pixels < smallestFitting->pixels)) {
            smallestFitting = &representation;
        }
        if (!largest || representation.pixels > largest->pixels) largest = &representation;
    }
    return smallestFitting ? smallestFitting : largest;
}

// Paints a source of `width` x `height` fitted and centred into a square of `pixels`; the
// callback sets the source once the scale is in place.
template <typename SetSource>
void paintFitted(cairo_t* cr, int width, int height, int pixels, SetSource setSource) {
    const double factor = std::min(static_cast<double>(pixels) / width, static_cast<double>(pixels) / height);
    cairo_save(cr);
    // Moved before scaling, so the offset counts in target pixels: 200 x 100 in 50 has the factor
    // 0.25 and the offset 0, 12.5.
    cairo_translate(cr, (pixels - width * factor) / 2, (pixels - height * factor) / 2);
    cairo_scale(cr, factor, factor);
    // cairo ties a source to the transformation in force when it is set; one set earlier would be
    // painted unscaled.
    setSource();
    cairo_paint(cr);
    cairo_restore(cr);
}

bool drawRepresentation(cairo_t* cr, const ImageRepresentation& representation, int pixels) {
    PngReader reader{representation.pngData};
    cairo_surface_t* bitmap = cairo_image_surface_create_from_png_stream(readPng, &reader);
    const bool ok = cairo_surface_status(bitmap) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        paintFitted(cr, cairo_image_surface_get_width(bitmap), cairo_image_surface_get_height(bitmap), pixels, [&] {
            cairo_set_source_surface(cr, bitmap, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        });
    }
    cairo_surface_destroy(bitmap);
    return ok;
}

// Draws the image fitted and centred into a square of `pixels` device pixels.
bool drawImage(cairo_t* cr, const Image& source, int pixels) {
    if (const ImageRepresentation* representation = bestRepresentation(source, pixels)) {
        if (drawRepresentation(cr, *representation, pixels)) return true;
    }
    // Also reached when the chosen bitmap does not decode; the other bitmaps are not tried.
    if (source.encodedData.empty()) return false;
    GdkPixbuf* image = decodeWithLoader(source.encodedData, pixels);
    if (!image) return false;
    paintFitted(cr, gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image), pixels,
                [&] { gdk_cairo_set_source_pixbuf(cr, image, 0, 0); });
    g_object_unref(image);
    return true;
}

void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
    // For 40 x 20, a radius of 15 becomes 10, so that the corner arcs cannot overlap.
    radius = std::min({radius, width / 2, height / 2});
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, width - radius, radius, radius, -pi / 2, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, pi / 2);
    cairo_arc(cr, radius, height - radius, radius, pi / 2, pi);
    cairo_arc(cr, radius, radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

} // namespace

cairo_surface_t* renderIconTile(const Image& image, int size, double cornerRadius, int scale) {
    const int pixels = size * scale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    if (cornerRadius > 0) {
        roundedRectangle(cr, pixels, pixels, cornerRadius * scale);
        cairo_clip(cr);
    }
    // If nothing can be drawn, the tile stays transparent.
    drawImage(cr, image, pixels);
    cairo_destroy(cr);
    // Set after the drawing, which counts in device pixels: a size of 24 at scale 2 is drawn on 48
    // pixels and then measures 24 units.
    cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

GdkPixbuf* renderIconPixbuf(const Image& image, int pixels) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    const bool drawn = drawImage(cr, image, pixels);
    cairo_destroy(cr);
    // Copies the pixels, so the surface can go; null when nothing could be drawn.
    GdkPixbuf* pixbuf = drawn ? gdk_pixbuf_get_from_surface(surface, 0, 0, pixels, pixels) : nullptr;
    cairo_surface_destroy(surface);
    return pixbuf;
}

} // namespace kestrova::platform::gtk

// Drawing the application's encoded icon: as a rounded tile for the window, and as the window
// manager's icon.
// [X] simple SVG drawn directly by our own renderer at the target size (sharp at any scale,
//     without loading an SVG library)
// [X] any other image (PNG, complex SVG) through GdkPixbufLoader, fitted proportionally
// [X] clipped to a rounded rectangle of the layer's corner radius
// [ ] continuous (squircle) corners: cairo draws circular arcs
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace kestrova::platform::gtk {

// A tile of `size` points at `scale` device pixels per point: the image fitted and centred,
// clipped to corners of `cornerRadius` points (none when 0). Transparent when the bytes are no
// image. The caller owns the surface.
cairo_surface_t* renderIconTile(std::string_view encodedData, int size, double cornerRadius, int scale);

// The image as a square pixbuf of `pixels`, or null when the bytes are no image. The caller
// owns the reference.
GdkPixbuf* renderIconPixbuf(std::string_view encodedData, int pixels);

} // namespace kestrova::platform::gtk

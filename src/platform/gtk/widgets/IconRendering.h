// Drawing the application's icon: as a rounded tile for the window, and as the window manager's
// icon.
// [X] the bitmap made ahead of time that best fits the device pixels, scaled by cairo when no
//     size matches (no image library is loaded for it)
// [X] an image without bitmaps (PNG, SVG) through GdkPixbufLoader, fitted proportionally
// [X] clipped to a rounded rectangle of the layer's corner radius
// [ ] continuous (squircle) corners: cairo draws circular arcs
#pragma once

#include "platform/view/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kestrova::platform::gtk {

// A tile of `size` points at `scale` device pixels per point: the image fitted and centred,
// clipped to corners of `cornerRadius` points (none when 0). Transparent when there is no
// image to draw. The caller owns the surface.
cairo_surface_t* renderIconTile(const Image& image, int size, double cornerRadius, int scale);

// The image as a square pixbuf of `pixels`, or null when there is no image to draw. The caller
// owns the reference.
GdkPixbuf* renderIconPixbuf(const Image& image, int pixels);

} // namespace kestrova::platform::gtk

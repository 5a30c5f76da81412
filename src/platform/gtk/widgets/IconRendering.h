// Drawing the application's icon: as a rounded tile for the window, and as the window manager's
// icon. The bitmap made ahead of time that best fits the device pixels comes first, scaled by cairo
// when no size matches, so no image library is loaded for it; an image without bitmaps (PNG, SVG)
// goes through GdkPixbufLoader, fitted proportionally. The tile is clipped to a rounded rectangle
// of the layer's corner radius, drawn with circular arcs.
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

// How much the desktop enlarges text, as one factor for the whole window: the font resolution that
// GTK settles on (Xft.dpi from the X resources, the XSETTINGS Xft/DPI that large-text settings
// change, and GDK_DPI_SCALE on top) over the standard 96 dpi. The device scale (GDK_SCALE) stays
// apart: GTK takes it out of the resolution already. X11 has one resolution per screen, so there is
// no text scale of its own for each monitor.
#pragma once

#include <gdk/gdk.h>

namespace kestrova::platform::gtk {

// The resolution at which a point is one pixel.
inline constexpr double standardResolution = 96;

// Pixels per point for a font resolution in dots per inch: 1 at 96 dpi and for an unset
// (non-positive) resolution, limited to [0.5, 4] so that a wild setting keeps the window usable.
double textScaleForResolution(double dotsPerInch);

// The text scale of the screen's present resolution.
double desktopTextScale(GdkScreen* screen);

} // namespace kestrova::platform::gtk

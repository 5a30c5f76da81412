// The colours of our windows, light and independent of the desktop's theme: the three semantic
// label colours, and for desktops that ask for high contrast every label colour at least 7:1 on the
// material and control edges that stand out at 3:1. The accent colour is fixed.
#pragma once

#include "platform/view/TextField.h"

namespace kestrova::platform::drawing {

struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

struct Palette {
    Rgba label;
    Rgba secondaryLabel;
    Rgba tertiaryLabel;
    Rgba backgroundTop;     // the window material, as a vertical gradient
    Rgba backgroundBottom;
    Rgba track;             // the progress bar's groove
    Rgba fill;              // the progress bar's fill, the accent colour
    Rgba buttonFace;
    Rgba buttonFacePressed;
    Rgba buttonBorder;

    const Rgba& textColor(LabelColor color) const;
    // The material's colour `fraction` of the way down the window; translucent only where a
    // compositor shows what lies behind.
    Rgba materialAt(double fraction, bool composited) const;
};

inline constexpr double translucentMaterialAlpha = 0.94;

// Our windows are light whatever the desktop prefers.
const Palette& paletteFor(bool increasedContrast = false);

// The contrast ratio of two opaque colours by their relative luminance, from 1 to 21.
double contrastRatio(const Rgba& first, const Rgba& second);
// The colour seen where `color` is drawn over the opaque `backdrop`.
Rgba composited(const Rgba& color, const Rgba& backdrop);

} // namespace kestrova::platform::drawing

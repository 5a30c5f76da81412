// The colours of our windows in each appearance, independent of the desktop's theme.
// [X] semantic label colours as black (or white) with falling opacity
#include "platform/gtk/Palette.h"

namespace kestrova::platform::gtk {
namespace {

// Holds two constant colour sets and the lookups on them: paletteFor picks a set, textColor picks
// one of its label colours, and materialAt blends the window background between its top and bottom
// colours. Components run from 0 to 1 in the order red, green, blue, alpha.
const Palette lightPalette{
    .label = {0, 0, 0, 0.85},
    .secondaryLabel = {0, 0, 0, 0.5},
    .tertiaryLabel = {0, 0, 0, 0.26},
    .backgroundTop = {0.965, 0.965, 0.968, 1},
    .backgroundBottom = {0.925, 0.925, 0.93, 1},
    .track = {0, 0, 0, 0.09},
    .fill = {0.0, 0.478, 1.0, 1},
    .buttonFace = {1, 1, 1, 1},
    .buttonFacePressed = {0.88, 0.88, 0.89, 1},
    .buttonBorder = {0, 0, 0, 0.18},
};

const Palette darkPalette{
    .label = {1, 1, 1, 0.85},
    .secondaryLabel = {1, 1, 1, 0.55},
    .tertiaryLabel = {1, 1, 1, 0.25},
    .backgroundTop = {0.2, 0.2, 0.21, 1},
    .backgroundBottom = {0.16, 0.16, 0.17, 1},
    .track = {1, 1, 1, 0.12},
    .fill = {0.04, 0.52, 1.0, 1},
    .buttonFace = {0.36, 0.36, 0.37, 1},
    .buttonFacePressed = {0.45, 0.45, 0.46, 1},
    .buttonBorder = {0, 0, 0, 0.3},
};

} // namespace

// Any value without a case of its own falls through to the plain label colour. The reference
// points into this palette and lives as long as it does.
const Rgba& Palette::textColor(LabelColor color) const {
    switch (color) {
    case LabelColor::secondaryLabel: return secondaryLabel;
    case LabelColor::tertiaryLabel: return tertiaryLabel;
    case LabelColor::label: break;
    }
    return label;
}

// The fraction is clamped to 0..1, so positions outside give the end colours; halfway down the
// light palette, red is 0.945. Only the alpha depends on `composited`: without a compositor the
// material keeps the palette's own alpha.
Rgba Palette::materialAt(double fraction, bool composited) const {
    const double t = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    const auto mix = [t](double top, double bottom) { return top + (bottom - top) * t; };
    return {mix(backgroundTop.red, backgroundBottom.red), mix(backgroundTop.green, backgroundBottom.green),
            mix(backgroundTop.blue, backgroundBottom.blue),
            mix(backgroundTop.alpha, backgroundBottom.alpha) * (composited ? translucentMaterialAlpha : 1.0)};
}

const Palette& paletteFor(Appearance appearance) {
    return appearance == Appearance::dark ? darkPalette : lightPalette;
}

} // namespace kestrova::platform::gtk

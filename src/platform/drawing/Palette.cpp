// The label colours are black at falling opacity. The increased-contrast palette keeps their order,
// with the weakest still above 7:1 on either end of the material's gradient.
#include "platform/drawing/Palette.h"

#include <algorithm>
#include <cmath>

namespace kestrova::platform::drawing {
namespace {

// Holds two fixed colour sets, picks one by the contrast setting, and does the colour arithmetic
// for text, background gradient and legibility. The high-contrast set copies its shared colours
// from the light one, so the light one must stay defined first. To measure a label, take the
// background from materialAt, flatten the label onto it with composited, then pass both to
// contrastRatio, which ignores alpha.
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

// The same materials and accent, with the label colours and the edges of the track and the
// buttons made stronger.
const Palette lightHighContrastPalette{
    .label = {0, 0, 0, 1},
    .secondaryLabel = {0, 0, 0, 0.8},
    .tertiaryLabel = {0, 0, 0, 0.72},
    .backgroundTop = lightPalette.backgroundTop,
    .backgroundBottom = lightPalette.backgroundBottom,
    .track = {0, 0, 0, 0.3},
    .fill = lightPalette.fill,
    .buttonFace = lightPalette.buttonFace,
    .buttonFacePressed = lightPalette.buttonFacePressed,
    .buttonBorder = {0, 0, 0, 0.6},
};

// Channels are gamma-encoded, so each is made linear before the weighted sum; the weights add up
// to 1, giving 0 for black and 1 for white.
double relativeLuminance(const Rgba& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

} // namespace

// The order of the arguments does not matter, as the lighter goes on top: black and white give
// 1.05 / 0.05 = 21, equal colours 1.
double contrastRatio(const Rgba& first, const Rgba& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The backdrop counts as opaque, whatever its alpha: black at 0.5 over white gives 0.5 in each
// channel.
Rgba composited(const Rgba& color, const Rgba& backdrop) {
    const auto over = [&color](double top, double bottom) { return top * color.alpha + bottom * (1 - color.alpha); };
    return {over(color.red, backdrop.red), over(color.green, backdrop.green), over(color.blue, backdrop.blue), 1};
}

const Rgba& Palette::textColor(LabelColor color) const {
    switch (color) {
    case LabelColor::secondaryLabel: return secondaryLabel;
    case LabelColor::tertiaryLabel: return tertiaryLabel;
    // Leaves the switch for the return below, which also serves any value not listed.
    case LabelColor::label: break;
    }
    return label;
}

Rgba Palette::materialAt(double fraction, bool composited) const {
    // Clamped, so a position outside the gradient takes the nearer end's colour; halfway, red is
    // 0.965 - 0.04 * 0.5 = 0.945.
    const double t = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    const auto mix = [t](double top, double bottom) { return top + (bottom - top) * t; };
    return {mix(backgroundTop.red, backgroundBottom.red), mix(backgroundTop.green, backgroundBottom.green),
            mix(backgroundTop.blue, backgroundBottom.blue),
            mix(backgroundTop.alpha, backgroundBottom.alpha) * (composited ? translucentMaterialAlpha : 1.0)};
}

const Palette& paletteFor(bool increasedContrast) { return increasedContrast ? lightHighContrastPalette : lightPalette; }

} // namespace kestrova::platform::drawing

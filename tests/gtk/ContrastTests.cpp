// The label colours on the window's material, in the default look and in high contrast, and which
// theme names ask for high contrast.
#include "platform/gtk/look/ContrastPreference.h"
#include "platform/drawing/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova::platform::gtk {
namespace {

// The weakest contrast of a label colour against either end of the material's gradient.
double weakestContrast(const drawing::Palette& palette, LabelColor color) {
    double weakest = 21;
    for (const drawing::Rgba& material : {palette.backgroundTop, palette.backgroundBottom}) {
        weakest = std::min(weakest, drawing::contrastRatio(composited(palette.textColor(color), material), material));
    }
    return weakest;
}

double tenths(double ratio) { return std::round(ratio * 10) / 10; }

TEST(Contrast, HighContrastMakesEveryLabelColourAtLeastSevenToOne) {
    const drawing::Palette& palette = drawing::paletteFor(true);
    for (const LabelColor color : {LabelColor::label, LabelColor::secondaryLabel, LabelColor::tertiaryLabel}) {
        SCOPED_TRACE(testing::Message() << "colour " << static_cast<int>(color));
        EXPECT_GE(weakestContrast(palette, color), 7.0);
    }
    // The three colours keep their order, so the title still leads.
    EXPECT_GT(weakestContrast(palette, LabelColor::label), weakestContrast(palette, LabelColor::secondaryLabel));
    EXPECT_GT(weakestContrast(palette, LabelColor::secondaryLabel), weakestContrast(palette, LabelColor::tertiaryLabel));
    // Control edges stand out from the material: the button's border and the bar's groove.
    EXPECT_GE(drawing::contrastRatio(composited(palette.buttonBorder, palette.buttonFace), palette.buttonFace), 3.0);
    EXPECT_GE(drawing::contrastRatio(composited(palette.track, palette.backgroundBottom), palette.backgroundBottom), 1.5);
}

TEST(Contrast, TheDefaultLookKeepsItsColours) {
    // On the light material's lower, darker end: title 13.2:1, detail 3.8:1, footer 1.9:1.
    const drawing::Palette& light = drawing::paletteFor();
    EXPECT_EQ(tenths(weakestContrast(light, LabelColor::label)), 13.2);
    EXPECT_EQ(tenths(weakestContrast(light, LabelColor::secondaryLabel)), 3.8);
    EXPECT_EQ(tenths(weakestContrast(light, LabelColor::tertiaryLabel)), 1.9);
    EXPECT_EQ(&drawing::paletteFor(false), &light);
}

TEST(Contrast, HighContrastThemesAreKnownByName) {
    struct Case {
        const char* name;
        bool highContrast;
    };
    const Case cases[] = {
        {"HighContrast", true},        {"HighContrastInverse", true}, {"highcontrast", true},
        {"HighContrast:dark", true},   {"Adwaita", false},            {"Adwaita:dark", false},
        {"HighContrastPlus", false},   {"", false},                   {"kestrova-plain", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(isHighContrastThemeName(item.name), item.highContrast);
    }
}

} // namespace
} // namespace kestrova::platform::gtk

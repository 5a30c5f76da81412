// Installed at the application priority, above any theme. Settings are written only when they
// differ, since each change reloads the theme. Buttons have no hover effects or transitions: they
// keep still until pressed, as push buttons do.
#include "platform/gtk/look/StyleSheet.h"

#include "platform/gtk/fonts/FontChoice.h"
#include "platform/drawing/Palette.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kestrova::platform::gtk {
namespace {

// CSS numbers written without the C library's locale, which may use a decimal comma.
std::string number(double value) {
    char buffer[32];
    // to_chars writes no terminating null, so result.ptr marks the end. Three decimals are always
    // written: 0.6 becomes "0.600".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

std::string css(const drawing::Rgba& color, double alphaFactor = 1) {
    // Channels are clamped to 0 to 1 and rounded to whole steps of 255, so 0.5 becomes 128. Alpha
    // stays a fraction and is only multiplied by the factor.
    const auto channel = [](double value) { return std::to_string(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return "rgba(" + channel(color.red) + "," + channel(color.green) + "," + channel(color.blue) + "," +
           number(color.alpha * alphaFactor) + ")";
}

// Only the name is lowered, as the suffix is lower case already: "Adwaita-Dark" matches too. The
// length check keeps the iterator from starting before the name.
bool endsWithDark(std::string_view name) {
    constexpr std::string_view suffix = "-dark";
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
}

// The provider now on the screen, with the reference gtk_css_provider_new gave. It is kept so that
// the next applyAppearance can take exactly this one off again.
GtkCssProvider* installedProvider = nullptr;

} // namespace

// Builds the sheet from its arguments and the palette alone, without asking GTK for anything, so
// the same choice gives the same text.
std::string styleSheetText(const StyleChoice& choice, bool composited) {
    const drawing::Palette& palette = drawing::paletteFor(choice.increasedContrast);
    // Lengths in points, written as whole pixels at the text scale; font sizes keep their fraction.
    const auto px = [&choice](double points) { return std::to_string(std::lround(points * choice.textScale)) + "px"; };
    // At a text scale of 1.25 a 13 point font gives "16.250px", while at 2 it gives "26px". The px
    // helper would round the first to 16px.
    const auto fontPx = [&choice](double points) {
        const double pixels = points * choice.textScale;
        return (pixels == std::round(pixels) ? std::to_string(std::lround(pixels)) : number(pixels)) + "px";
    };
    // Without a compositor the material is opaque: there is nothing to show through it.
    const double materialAlpha = composited ? drawing::translucentMaterialAlpha : 1.0;
    // Each rule below starts with this class, so windows without it keep the theme's look.
    const std::string scope = std::string("window.") + windowStyleClass;
    std::string text;
    text += scope + " {\n  background-color: " + css(palette.backgroundBottom, materialAlpha) +
            ";\n  background-image: linear-gradient(to bottom, " + css(palette.backgroundTop, materialAlpha) + ", " +
            css(palette.backgroundBottom, materialAlpha) + ");\n  color: " + css(palette.label) + ";\n" +
            (composited ? "  border-radius: " + px(10) + ";\n" : "") + "}\n";
    // Lengths of one point survive small scales: at 0.5, the least that textScaleForResolution
    // gives, px(1) still rounds up to 1px. The font weight is written as the number behind Pango's
    // enum, 400 for regular.
    text += scope + " button {\n  min-height: " + px(20) + ";\n  min-width: " + px(56) + ";\n  padding: " + px(2) +
            " " + px(14) + ";\n  border: " + px(1) + " solid " + css(palette.buttonBorder) +
            ";\n  border-radius: " + px(5) + ";\n  background-color: " + css(palette.buttonFace) +
            ";\n  background-image: none;\n  box-shadow: 0 " + px(1) + " " + px(1) +
            " rgba(0,0,0,0.06);\n  color: " + css(palette.label) +
            ";\n  text-shadow: none;\n  -gtk-icon-shadow: none;\n  transition: none;\n  outline-color: " +
            css(palette.fill, 0.6) + ";\n  outline-style: solid;\n  outline-width: " + px(2) +
            ";\n  outline-offset: " + px(1) + ";\n  -gtk-outline-radius: " + px(6) + ";\n  font-size: " +
            fontPx(buttonFont.pointSize) + ";\n  font-weight: " +
            std::to_string(static_cast<int>(latinWeight(buttonFont.weight))) + ";\n}\n";
    text += scope + " button:hover, " + scope + " button:backdrop {\n  background-color: " +
            css(palette.buttonFace) + ";\n  color: " + css(palette.label) + ";\n  background-image: none;\n}\n";
    // Has to follow the hover and backdrop rule. Both are equally specific, and a button pressed
    // with the pointer is hovered as well, so the later rule decides and the pressed face shows.
    text += scope + " button:active, " + scope + " button:checked {\n  background-color: " +
            css(palette.buttonFacePressed) + ";\n  background-image: none;\n  box-shadow: none;\n}\n";
    // A colour set on the label node itself beats one inherited from the button, so a theme that
    // colours labels directly would otherwise win.
    text += scope + " button label {\n  color: " + css(palette.label) + ";\n}\n";
    return text;
}

// Corrects the theme settings first, then swaps the style sheet. Without default settings or a
// default screen it returns with nothing changed.
void applyAppearance(const StyleChoice& choice) {
    GtkSettings* settings = gtk_settings_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    if (!settings || !screen) return;

    gboolean prefersDark = FALSE;
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, "gtk-theme-name", &themeName, nullptr);
    if (prefersDark) g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    // The 5 characters cut off are the length of "-dark": "Adwaita-dark" has 12 and leaves the 7
    // of "Adwaita".
    if (themeName && endsWithDark(themeName)) {
        // A theme shipped as "Name-dark" usually has its light variant as "Name".
        const std::string lightName(themeName, std::strlen(themeName) - 5);
        g_object_set(settings, "gtk-theme-name", lightName.c_str(), nullptr);
    }
    // g_object_get handed over a copy of the name, which is ours to free; g_free accepts null.
    g_free(themeName);

    GtkCssProvider* provider = gtk_css_provider_new();
    // Compositing is asked for at this moment, so a compositor that starts or stops later changes
    // the sheet only at the next call.
    const std::string text = styleSheetText(choice, gdk_screen_is_composited(screen));
    gtk_css_provider_load_from_data(provider, text.c_str(), static_cast<gssize>(text.size()), nullptr);
    // The old sheet must go, or rules the new one leaves out would live on, such as the border
    // radius once compositing has ended.
    if (installedProvider) {
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(installedProvider));
        g_object_unref(installedProvider);
    }
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installedProvider = provider;
}

} // namespace kestrova::platform::gtk

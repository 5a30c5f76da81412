// The GNOME schema is looked up before any GSettings object is made: making one for a schema that
// is not installed would end the process.
#include "platform/gtk/look/ContrastPreference.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>

namespace kestrova::platform::gtk {
namespace {

constexpr const char* gnomeInterfaceSchema = "org.gnome.desktop.a11y.interface";
constexpr const char* gnomeHighContrastKey = "high-contrast";

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

} // namespace

bool isHighContrastThemeName(std::string_view name) {
    name = name.substr(0, name.find(':'));
    constexpr std::array<std::string_view, 2> themes{"HighContrast", "HighContrastInverse"};
    return std::any_of(themes.begin(), themes.end(), [name](std::string_view theme) { return equalIgnoringCase(name, theme); });
}

bool themeAsksForHighContrast(GtkSettings* settings) {
    // GTK_THEME wins over the settings when GTK loads the theme, but leaves gtk-theme-name alone.
    if (const char* forced = g_getenv("GTK_THEME"); forced && *forced) return isHighContrastThemeName(forced);
    if (!settings) return false;
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-theme-name", &themeName, nullptr);
    const bool highContrast = themeName && isHighContrastThemeName(themeName);
    g_free(themeName);
    return highContrast;
}

bool gnomeAsksForHighContrast() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeInterfaceSchema, TRUE);
    if (!schema) return false;
    bool highContrast = false;
    if (g_settings_schema_has_key(schema, gnomeHighContrastKey)) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        highContrast = g_settings_get_boolean(settings, gnomeHighContrastKey);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return highContrast;
}

} // namespace kestrova::platform::gtk

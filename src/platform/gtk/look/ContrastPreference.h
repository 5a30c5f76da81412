// Whether the desktop asks for high contrast: a high-contrast GTK theme, named in settings.ini,
// XSETTINGS or GTK_THEME, or GNOME's accessibility setting (org.gnome.desktop.a11y.interface
// high-contrast), read once at start where its schema is installed. A change of the theme is
// followed; a change of the GNOME setting while the window is up is not.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace kestrova::platform::gtk {

// A GTK theme name, optionally with ":variant" as GTK_THEME writes it, that is one of GTK's
// high-contrast themes (HighContrast, HighContrastInverse), in any case.
bool isHighContrastThemeName(std::string_view name);

// The theme part of the settings, GTK_THEME in the environment.
bool themeAsksForHighContrast(GtkSettings* settings);

// GNOME's setting, false where its schema is not installed.
bool gnomeAsksForHighContrast();

} // namespace kestrova::platform::gtk

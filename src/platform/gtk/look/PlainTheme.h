// A built-in, empty GTK theme that GTK loads instead of its default theme when neither the
// desktop (XSETTINGS, settings.ini) nor GTK_THEME names a theme. It spares the parse of the full
// default theme (about 170 kB of CSS, tens of milliseconds and megabytes at every start) where
// nothing of it would show; a desktop's own theme still loads as before, and our style sheet covers
// either. A widget our style sheet does not style looks unstyled.
#pragma once

namespace kestrova::platform::gtk {

// Registers the theme and makes it GTK's default theme name. Call before gtk_init.
void makePlainThemeTheDefault();

inline constexpr const char* plainThemeName = "KestrovaPlain";

} // namespace kestrova::platform::gtk

// Our own style sheet and theme settings, so the desktop's theme cannot recolour our windows: light
// whatever the desktop prefers (the prefer-dark setting off, a dark theme's light variant, and our
// CSS above the theme, so GTK_THEME=…:dark and dark system themes lose to it); the window material
// as a subtle gradient, translucent only when a compositor runs; button metrics and the window's
// corner radius at the desktop's text scale; stronger label colours when the desktop asks for high
// contrast. The user's gtk.css keeps the last word, as GTK intends.
#pragma once

#include "platform/view/TextField.h"

#include <string>

namespace kestrova::platform::gtk {

// How our windows look, as far as the desktop has a say: contrast and text size.
struct StyleChoice {
    bool increasedContrast = false;
    double textScale = 1; // pixels per point
};

// The CSS for our windows and buttons. Labels are coloured by their own attributes.
std::string styleSheetText(const StyleChoice& choice, bool composited);

// Makes GTK's settings light whatever the desktop prefers and installs (or replaces) our style
// sheet on the default screen. Needs an open display.
void applyAppearance(const StyleChoice& choice);

// The font of our push buttons' titles.
inline constexpr Font buttonFont{13, FontWeight::regular};

// The style class that scopes our CSS to our windows.
inline constexpr const char* windowStyleClass = "kestrova-window";

} // namespace kestrova::platform::gtk

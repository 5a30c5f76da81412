// The keyboard focus for a row of buttons that appears: when nothing in the window has the focus,
// its first button takes it, so one Return or Space presses it. Only while the window is the active
// one, so the focus is never taken from another application; a row that appeared meanwhile offers
// its button when the user comes to the window. It waits until the step that showed the row has
// been announced, so a screen reader speaks what changed before the focused button, also one that
// handles focus changes first. A focus already held in the window is left where it is, even when
// its widget is about to go.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

// Call when the widget has just been shown; the focus moves a moment later, if it still may.
void focusFirstButtonWhenShown(GtkWidget* shown);

// How long after the row shows its button takes the focus: time for a screen reader to take the
// announcement of the texts ahead of the focus change; a keyboard user who moves the focus
// sooner keeps it where they put it.
inline constexpr guint focusDelayAfterShowMs = 500;

} // namespace kestrova::platform::gtk

// What assistive technology reads of the progress bar: the role "progress bar", the value, its
// minimum and maximum (AtkValue), the indeterminate state, and each change of them.
#pragma once

#include "platform/drawing/ProgressBarState.h"

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

// How the accessible learns the state of its widget.
using ProgressBarStateOf = drawing::ProgressBarState (*)(GtkWidget* bar);

// The accessible type for the bar's widget class; `stateOf` reads a bar's state.
GType progressBarAccessibleType(ProgressBarStateOf stateOf);

// Tells assistive technology what changed between the two states of the bar.
void announceProgressBarChange(GtkWidget* bar, const drawing::ProgressBarState& previous, const drawing::ProgressBarState& current);

} // namespace kestrova::platform::gtk

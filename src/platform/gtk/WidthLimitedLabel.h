// A GTK label whose width requests stop at a limit, so a long text wraps at that width instead
// of widening its container ("width <= constant").
// [X] natural and minimum width capped; height for the capped width as GtkLabel computes it
// [ ] a limit on height: the number of lines limits it instead
#pragma once

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

// A new label with no limit.
GtkWidget* widthLimitedLabelNew();

// The widest the label asks to be, in pixels; negative for no limit.
void widthLimitedLabelSetMaximumWidth(GtkWidget* label, int maximumWidth);

} // namespace kestrova::platform::gtk

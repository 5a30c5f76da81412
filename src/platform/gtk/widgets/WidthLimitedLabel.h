// A GTK label whose width requests stop at a limit, so a long text wraps at that width instead
// of widening its container ("width <= constant"), and whose line limit holds for its whole text.
// [X] natural and minimum width capped; height for the capped width as GtkLabel computes it
// [X] a wrapping label's line limit counts the lines of all its paragraphs: what line breaks
//     would push past it is left out, and the last line shown ends in "…" (LineLimitedText)
// [X] a label that does not wrap keeps one line whatever line breaks it holds (drawn as signs)
// [X] a label cut short (by its line limit or its ellipsis) shows its text as its tooltip, as much
//     of it as a tooltip can hold (tooltipText); its accessible text is always all of it
// [ ] a limit on height: the number of lines limits it instead
#pragma once

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

// A new label with no limit.
GtkWidget* widthLimitedLabelNew();

// The widest the label asks to be, in pixels; negative for no limit.
void widthLimitedLabelSetMaximumWidth(GtkWidget* label, int maximumWidth);

} // namespace kestrova::platform::gtk

// A GTK label whose width requests stop at a limit, so a long text wraps at that width instead
// of widening its container ("width <= constant"), and whose line limit holds for its whole text:
// its natural and minimum width are capped, and its height for the capped width is what GtkLabel
// computes. A wrapping label's line limit counts the lines of all its paragraphs: what line breaks
// would push past it is left out, and the last line shown ends in "…" (LineLimitedText). A label
// that does not wrap keeps one line whatever line breaks it holds (drawn as signs). A label cut
// short (by its line limit or its ellipsis) shows its text as its tooltip, as much of it as a
// tooltip can hold (tooltipText), above the label and only once the pointer has moved onto it; its
// accessible text is always all of it.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

// A new label with no limit.
GtkWidget* widthLimitedLabelNew();

// The widest the label asks to be, in pixels; negative for no limit.
void widthLimitedLabelSetMaximumWidth(GtkWidget* label, int maximumWidth);

} // namespace kestrova::platform::gtk

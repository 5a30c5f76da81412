// An event box that asks for exactly its size, whatever its content would like, so a window
// keeps the model's content size while a long text ellipsizes inside it: its minimum and natural
// size are both the fixed size, in both orientations, and content whose minimum exceeds the size is
// cut off rather than growing the window.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

GtkWidget* fixedSizeEventBoxNew(int width, int height);
// A new size, for instance when the desktop's text scale changes; the box asks for it at once.
void fixedSizeEventBoxSetSize(GtkWidget* box, int width, int height);

} // namespace kestrova::platform::gtk

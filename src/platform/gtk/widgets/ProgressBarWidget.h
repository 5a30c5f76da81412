// A light-weight progress bar widget: drawn by us, repainting only its own few pixels. About 31
// frames per second while sweeping, and no timer or drawing at all when still, unmapped, or in a
// window that the window manager has minimised or keeps on a workspace not shown (unmapped there,
// or mapped by a compositing one); the sweep resumes as soon as the window is shown again. On X11
// the sweep frames are drawn straight into the bar's own X window, outside GTK's frame cycle, by a
// thread of their own, so the main loop does not wake for them and a busy main thread does not
// stall the sweep; exposures still go through GTK. On Wayland a main-loop timer asks GTK to redraw
// the bar, so a busy main thread stalls it. Accessible as "progress bar" with the model's value,
// minimum and maximum (AtkValue) and the indeterminate state.
#pragma once

#include "platform/drawing/Palette.h"
#include "platform/drawing/ProgressBarState.h"

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

GtkWidget* progressBarNew(const drawing::Palette& palette);
void progressBarSetState(GtkWidget* bar, const drawing::ProgressBarState& state);
void progressBarSetPalette(GtkWidget* bar, const drawing::Palette& palette);

// The sweep's frame interval: a little over 30 frames a second keeps the motion smooth at about
// half the cost of drawing every display frame (the timer's own delay adds to each interval).
inline constexpr unsigned progressBarFrameIntervalMilliseconds = 32;

} // namespace kestrova::platform::gtk

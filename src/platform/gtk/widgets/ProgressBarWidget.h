// A light-weight progress bar widget: drawn by us, repainting only its own few pixels.
// [X] determinate fill by value; indeterminate sweep while animating; empty track when stopped
// [X] about 31 frames per second while sweeping, and no timer or drawing at all when still,
//     unmapped, or in a window that the window manager has minimised or keeps on a workspace
//     not shown (unmapped there, or mapped by a compositing one); the sweep resumes as soon as
//     the window is shown again
// [X] sweep frames drawn straight into the bar's own X window, outside GTK's frame cycle, by a
//     thread of their own: the main loop does not wake for them; exposures still go through
//     GTK. On Wayland a main-loop timer asks GTK to redraw the bar
// [X] accessible as "progress bar" with the model's value, minimum and maximum (AtkValue) and
//     the indeterminate state
// [X] usesThreadedAnimation on X11: a busy main thread does not stall the sweep; on Wayland
//     GTK draws on the main thread only, so a busy main thread stalls it
// [ ] control sizes: the size comes from the view's constraints, the thickness is not themed
#pragma once

#include "platform/gtk/look/Palette.h"

#include <gtk/gtk.h>

namespace kestrova::platform::gtk {

struct ProgressBarState {
    bool indeterminate = true;
    bool animating = false;
    double minimum = 0;
    double maximum = 100;
    double value = 0;
    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};

GtkWidget* progressBarNew(const Palette& palette);
void progressBarSetState(GtkWidget* bar, const ProgressBarState& state);
void progressBarSetPalette(GtkWidget* bar, const Palette& palette);

// The sweep's frame interval: a little over 30 frames a second keeps the motion smooth at about
// half the cost of drawing every display frame (the timer's own delay adds to each interval).
inline constexpr unsigned progressBarFrameIntervalMilliseconds = 32;

} // namespace kestrova::platform::gtk

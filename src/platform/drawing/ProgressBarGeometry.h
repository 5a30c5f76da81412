// What the progress bar shows at a moment: the filled span of its track. Determinate, the fill from
// the start to the value's place between minimum and maximum; indeterminate, one plain segment that
// sweeps across the track at a constant speed and enters again. Pure functions of the state and the
// time, so the drawing holds no animation state.
#pragma once

#include "platform/Date.h"

namespace kestrova::platform::drawing {

// A span of the track in fractions of its length; it may reach past either end, which the
// drawing clips.
struct TrackSpan {
    double start = 0;
    double end = 0;
};

// The fraction of the track that the value fills, clamped to [0, 1]; 0 for an empty range.
double determinateFraction(double minimum, double maximum, double value);

TrackSpan determinateSpan(double minimum, double maximum, double value);

// The moving segment, `elapsed` seconds after the animation started.
TrackSpan indeterminateSpan(Seconds elapsed);

// The time of one sweep and the segment's share of the track.
inline constexpr Seconds indeterminateSweepDuration = 1.4;
inline constexpr double indeterminateSegmentLength = 0.32;

} // namespace kestrova::platform::drawing

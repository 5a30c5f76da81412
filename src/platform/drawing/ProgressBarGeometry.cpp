#include "platform/drawing/ProgressBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova::platform::drawing {

double determinateFraction(double minimum, double maximum, double value) {
    if (!(maximum > minimum) || !std::isfinite(value)) return 0;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
}

TrackSpan determinateSpan(double minimum, double maximum, double value) {
    return {0, determinateFraction(minimum, maximum, value)};
}

TrackSpan indeterminateSpan(Seconds elapsed) {
    const double phase = std::fmod(std::max(0.0, elapsed), indeterminateSweepDuration) / indeterminateSweepDuration;
    // At a constant speed every frame moves the segment by the same few pixels, so no frame of
    // the sweep repeats the one before it.
    const double start = -indeterminateSegmentLength + phase * (1 + indeterminateSegmentLength);
    return {start, start + indeterminateSegmentLength};
}

} // namespace kestrova::platform::drawing

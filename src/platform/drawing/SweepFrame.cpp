#include "platform/drawing/SweepFrame.h"

#include <algorithm>
#include <cmath>

namespace kestrova::platform::drawing {

void drawSweepFrame(const SweepPictures& pictures, TrackSpan span, SweepFrameTarget& target) {
    using Operator = SweepFrameTarget::Operator;
    target.composite(Operator::source, pictures.trackLayer, 0, pictures.frameBuffer, 0, 0, pictures.width,
                     pictures.height);
    if (span.end > 0 && span.start < 1) {
        // Whole device pixels keep every copy on the X server's plain, untransformed path. The
        // segment is clipped to the track: by the frame's edges, and by the track's shape.
        const long x = std::lround(span.start * pictures.width);
        const long left = std::max(0L, x);
        const long right = std::min(static_cast<long>(pictures.width), x + pictures.segmentWidth);
        if (right > left) {
            target.composite(Operator::over, pictures.segmentSprite, pictures.trackMask, pictures.frameBuffer,
                             static_cast<int>(left - x), static_cast<int>(left), static_cast<int>(right - left),
                             pictures.height);
        }
    }
    target.composite(Operator::source, pictures.frameBuffer, 0, pictures.window, 0, 0, pictures.width,
                     pictures.height);
    target.flush();
}

} // namespace kestrova::platform::drawing

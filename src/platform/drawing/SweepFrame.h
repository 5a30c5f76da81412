// One frame of the progress bar's sweep, the same whoever draws it: the track copied into the
// frame buffer, the segment at its place clipped by the track's shape, and the finished frame
// copied into the bar's window in one step. Only rectangles travel to the X server.
#pragma once

#include "platform/drawing/ProgressBarGeometry.h"

#include <cstdint>

namespace kestrova::platform::drawing {

// Server-side ids and device-pixel sizes of what a sweep frame is drawn with.
struct SweepPictures {
    std::uint32_t window = 0;
    std::uint32_t frameBuffer = 0;
    std::uint32_t trackLayer = 0;
    std::uint32_t segmentSprite = 0;
    std::uint32_t trackMask = 0;
    int width = 0;
    int height = 0;
    int segmentWidth = 0;
};

// How a frame's requests reach the X server: over the toolkit's connection (Xlib) or the
// painter thread's own (xcb).
class SweepFrameTarget {
public:
    enum class Operator { source, over };
    // A Render composite of `width` by `height` pixels from `source` (and `mask`, or 0 for none,
    // at the destination's place) at x `sourceX` to `destination` at x `x`; y is 0 throughout.
    virtual void composite(Operator op, std::uint32_t source, std::uint32_t mask, std::uint32_t destination,
                           int sourceX, int x, int width, int height) = 0;
    // Sends what was composed.
    virtual void flush() = 0;

protected:
    ~SweepFrameTarget() = default;
};

// Draws the frame that shows `span` of the track.
void drawSweepFrame(const SweepPictures& pictures, TrackSpan span, SweepFrameTarget& target);

} // namespace kestrova::platform::drawing

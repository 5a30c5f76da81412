// What the progress bar fills at a moment, determinate and indeterminate.
#include "platform/drawing/ProgressBarGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrova::platform::gtk {
namespace {

// Checks the bar's geometry as plain numbers, with no widget or display: positions are fractions
// of the track, 0 at its left end and 1 at its right. The determinate tests feed ranges and
// values, including unusable ones, through determinateFraction and determinateSpan, which must
// agree. The indeterminate tests treat the segment's place as a function of elapsed time alone,
// first at chosen moments and then frame by frame.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(ProgressBarGeometry, DeterminateFillIsTheValuesPlaceClampedToTheTrack) {
    struct Case {
        const char* name;
        double minimum, maximum, value, fraction;
    };
    // The offset range gives (15 - 10) / (20 - 10) = 0.5. Finite values outside the range are
    // clamped, but an infinite one yields 0, not 1. The reversed range also yields 0, although
    // plain division would give -5 / -10 = 0.5.
    const Case cases[] = {
        {"half", 0, 100, 50, 0.5},
        {"full, as on success", 0, 100, 100, 1},
        {"empty", 0, 100, 0, 0},
        {"an offset range", 10, 20, 15, 0.5},
        {"below the minimum", 0, 100, -5, 0},
        {"beyond the maximum", 0, 100, 150, 1},
        {"an empty range", 5, 5, 5, 0},
        {"a reversed range", 10, 0, 5, 0},
        {"a value that is not a number", 0, 100, nan, 0},
        {"an infinite value", 0, 100, infinity, 0},
        {"a maximum that is not a number", 0, nan, 50, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A NaN result would fail here, since NaN equals nothing.
        EXPECT_DOUBLE_EQ(drawing::determinateFraction(row.minimum, row.maximum, row.value), row.fraction);
        const drawing::TrackSpan span = drawing::determinateSpan(row.minimum, row.maximum, row.value);
        EXPECT_DOUBLE_EQ(span.start, 0);
        EXPECT_DOUBLE_EQ(span.end, row.fraction);
    }
}

TEST(ProgressBarGeometry, IndeterminateSegmentSweepsInFromTheLeftAndEntersAgain) {
    struct Case {
        const char* name;
        Seconds elapsed;
        double start;
    };
    const double length = drawing::indeterminateSegmentLength;
    const double sweep = drawing::indeterminateSweepDuration;
    // The left edge travels from -length to 1, a distance of 1 + length, so halfway through it
    // stands at -length + 0.5 * (1 + length). Whole sweeps drop out: 100.5 sweeps give the same
    // place as half a sweep.
    const Case cases[] = {
        {"at the start, just before the track", 0, -length},
        {"before the start counts as the start", -3, -length},
        {"halfway", sweep / 2, -length + 0.5 * (1 + length)},
        {"a quarter", sweep / 4, -length + 0.25 * (1 + length)},
        {"one sweep later, the same place", sweep, -length},
        {"many sweeps later, the same place", 100 * sweep + sweep / 2, -length + 0.5 * (1 + length)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const drawing::TrackSpan span = drawing::indeterminateSpan(row.elapsed);
        EXPECT_NEAR(span.start, row.start, 1e-9);
        // The span is not clipped to the track: its length stays the same even while its start is
        // negative.
        EXPECT_NEAR(span.end - span.start, length, 1e-12);
    }
}

TEST(ProgressBarGeometry, IndeterminateSegmentMovesTheSameDistanceEveryFrame) {
    // At 37 frames a second, as the bar draws.
    const Seconds frame = 1.0 / 37;
    // The share of a sweep that one frame lasts, times the full travel of 1 + length.
    const double step = frame / drawing::indeterminateSweepDuration * (1 + drawing::indeterminateSegmentLength);
    double previous = drawing::indeterminateSpan(0).start;
    for (int index = 1; index < 37 * 5; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        // Time is computed from the frame number, not summed up, so rounding errors do not build
        // up over the 184 frames.
        const double start = drawing::indeterminateSpan(index * frame).start;
        const double moved = start - previous;
        // Either one step to the right, or the wrap back to the left of the track.
        if (moved < 0) EXPECT_NEAR(moved, step - (1 + drawing::indeterminateSegmentLength), 1e-9);
        else EXPECT_NEAR(moved, step, 1e-9);
        EXPECT_GE(start, -drawing::indeterminateSegmentLength - 1e-12);
        // The right end is excluded: at 1 the segment would have left the track, and the position
        // wraps to -length instead.
        EXPECT_LT(start, 1.0);
        previous = start;
    }
}

} // namespace
} // namespace kestrova::platform::gtk

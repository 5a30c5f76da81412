// What a progress bar is told to show: a value between its minimum and maximum, or the sweep of an
// indeterminate bar, and whether the sweep moves. Its drawing and its accessible both read it.
#pragma once

namespace kestrova::platform::drawing {

struct ProgressBarState {
    bool indeterminate = true;
    bool animating = false;
    double minimum = 0;
    double maximum = 100;
    double value = 0;
    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};

} // namespace kestrova::platform::drawing

/*
 * Keeps the state of a progress bar, its mode, animation flag, range and value, for a backend to
 * draw. Each change is reported as the same progress property, even if the value is equal to the
 * old one, so an observer has to read back what it needs.
 */
#pragma once

#include "platform/view/ControlSize.h"
#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

enum class ProgressIndicatorStyle { bar };

// A progress bar: indeterminate and animating, or determinate and filled by its value.
class ProgressIndicator final : public View {
public:
    static std::shared_ptr<ProgressIndicator> make() { return std::shared_ptr<ProgressIndicator>(new ProgressIndicator); }

    // Accepted and dropped (platform/view/README.md).
    void setStyle(ProgressIndicatorStyle) {}
    void setControlSize(ControlSize) {}
    void setUsesThreadedAnimation(bool) {}

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool on);
    // Independent of the mode: setIndeterminate(false) leaves this flag as it was.
    bool isAnimating() const { return animating_; }
    void startAnimation();
    void stopAnimation();

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    double doubleValue() const { return doubleValue_; }
    void setDoubleValue(double value);

private:
    ProgressIndicator() = default;

    bool indeterminate_ = true;
    bool animating_ = false;
    double minValue_ = 0;
    double maxValue_ = 100;
    // Measured in the units of the range, not as a fraction: with the default limits 25 is a
    // quarter of the way. It is not clamped to them.
    double doubleValue_ = 0;
};

} // namespace kestrova::platform

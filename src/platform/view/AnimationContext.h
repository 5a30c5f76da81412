#pragma once

#include "platform/Date.h"
#include "platform/RunLoop.h"

#include <functional>
#include <memory>
#include <vector>

namespace kestrova::platform {

class Window;

// The settings and the animated changes of one animation group.
class AnimationGroup {
public:
    Seconds duration() const { return duration_; }
    void setDuration(Seconds duration) { duration_ = duration; }

    // Recorded by a window's animator while the group's body runs. The group holds the window
    // until the animation has ended.
    void animateAlpha(std::shared_ptr<Window> window, double to);

private:
    friend class AnimationContext;
    struct AlphaChange {
        std::shared_ptr<Window> window;
        double from;
        double to;
    };
    Seconds duration_ = 0.25;
    std::vector<AlphaChange> changes_;
};

// Runs animation groups on the main run loop: a frame every 1/60 s, linear in time, and the
// final values with the completion handler exactly when the duration has passed. Used on the
// main thread only; the completion runs there and is held until then, so anything it refers to
// must be held weakly or outlive the run loop, as the application object does.
class AnimationContext {
public:
    explicit AnimationContext(RunLoop& runLoop) : runLoop_(runLoop) {}

    void runAnimationGroup(const std::function<void(AnimationGroup&)>& body, std::function<void()> completion);

    // The group whose body is running, if any.
    static AnimationGroup* currentGroup();

    static constexpr Seconds frameInterval = 1.0 / 60.0;

private:
    RunLoop& runLoop_;
};

} // namespace kestrova::platform

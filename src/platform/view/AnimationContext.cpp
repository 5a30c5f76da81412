/*
 * Collects alpha changes while a group's body runs, then plays them with two timers on the run
 * loop: a repeating one that interpolates and a one-shot one that sets the end values. A window's
 * animator finds the open group through a thread-local pointer that is set only while the body
 * runs.
 */
#include "platform/view/AnimationContext.h"

#include "platform/view/Window.h"

#include <algorithm>

namespace kestrova::platform {
namespace {

thread_local AnimationGroup* runningBody = nullptr;

} // namespace

void AnimationGroup::animateAlpha(std::shared_ptr<Window> window, double to) {
    // Read before the window is moved into the record. Recording does not alter the alpha, so the
    // fade starts from the value the window has now.
    const double from = window->alphaValue();
    changes_.push_back({std::move(window), from, to});
}

AnimationGroup* AnimationContext::currentGroup() { return runningBody; }

void AnimationContext::runAnimationGroup(const std::function<void(AnimationGroup&)>& body,
                                         std::function<void()> completion) {
    auto group = std::make_shared<AnimationGroup>();
    // Kept and put back after the body, so that a group run inside another group's body does not
    // end the outer one's recording.
    AnimationGroup* outer = runningBody;
    runningBody = group.get();
    body(*group);
    runningBody = outer;

    const Seconds start = runLoop_.uptime();
    const Seconds duration = std::max(0.0, group->duration());
    std::shared_ptr<Timer> frames;
    if (duration > 0 && !group->changes_.empty()) {
        // The frame timer holds the group weakly: the final step below owns it until the end.
        frames = runLoop_.addTimer(
            frameInterval,
            [weakGroup = std::weak_ptr<AnimationGroup>(group), start, duration, this] {
                const auto running = weakGroup.lock();
                if (!running) return;
                // A late frame is capped at the end value: 0.3 s into 0.25 s gives 1, not 1.2. A
                // fade from 1 to 0 stands at 0.6 after 0.1 s.
                const double progress = std::min(1.0, (runLoop_.uptime() - start) / duration);
                for (const auto& change : running->changes_) {
                    change.window->setAlphaValue(change.from + (change.to - change.from) * progress);
                }
            },
            TimerRepeat::repeating);
    }
    runLoop_.addTimer(
        duration,
        [group, frames, completion = std::move(completion)] {
            // Null when the duration is zero or nothing was recorded. Stopped before the end
            // values are set and the completion runs, so no further frame follows them.
            if (frames) frames->invalidate();
            for (const auto& change : group->changes_) {
                change.window->setAlphaValue(change.to);
            }
            if (completion) completion();
        },
        TimerRepeat::once);
}

} // namespace kestrova::platform

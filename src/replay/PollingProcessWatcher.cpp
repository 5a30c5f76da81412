/*
 * Finds the end of a process by looking for it on a repeating run-loop timer. The watch, its timer
 * and a queued report share one callback slot; emptying it, by telling or by destroying the watch,
 * makes later reports do nothing.
 */
#include "replay/PollingProcessWatcher.h"

#include "platform/Process.h"

#include <memory>

namespace kestrova::replay {
namespace {

class PollingWatch final : public platform::ProcessEndWatch {
public:
    explicit PollingWatch(std::shared_ptr<std::function<void()>> ended) : ended_(std::move(ended)) {}
    ~PollingWatch() override {
        *ended_ = nullptr;
        if (timer_) timer_->invalidate();
    }
    PollingWatch(const PollingWatch&) = delete;
    PollingWatch& operator=(const PollingWatch&) = delete;

    std::shared_ptr<platform::Timer> timer_;

private:
    std::shared_ptr<std::function<void()>> ended_;
};

// Runs the block once: it is taken out first, as the block may drop its own watch.
void tell(const std::shared_ptr<std::function<void()>>& ended) {
    auto block = std::move(*ended);
    *ended = nullptr;
    if (block) block();
}

} // namespace

std::unique_ptr<platform::ProcessEndWatch> PollingProcessWatcher::watchProcessEnd(int processIdentifier,
                                                                                 std::function<void()> ended) {
    auto shared = std::make_shared<std::function<void()>>(std::move(ended));
    auto watch = std::make_unique<PollingWatch>(shared);
    // An end already reached is reported through the queue, so the caller holds the returned watch
    // before its callback runs.
    if (platform::processHasEnded(processIdentifier)) {
        mainQueue_.async([shared] { tell(shared); });
        return watch;
    }
    watch->timer_ = runLoop_.addTimer(
        lookInterval,
        [shared, processIdentifier] {
            // After the report the timer still fires until the watch goes; the empty slot ends
            // those ticks without another process check.
            if (!*shared || !platform::processHasEnded(processIdentifier)) return;
            tell(shared);
        },
        platform::TimerRepeat::repeating);
    return watch;
}

} // namespace kestrova::replay

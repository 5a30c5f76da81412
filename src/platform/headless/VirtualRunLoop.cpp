/*
 * Drives timers, delayed work and queued blocks on a clock that moves only when advance is called.
 * Everything ends up in one ordered map, keyed by deadline and then by sequence number, and
 * advance runs the entries due in that order, setting the clock to each deadline. Blocks from
 * async wait in a separate list under a mutex, the only part guarded for other threads, until a
 * pass moves them into the map.
 */
#include "platform/headless/VirtualRunLoop.h"

#include <limits>

namespace kestrova::platform::headless {

class VirtualRunLoop::VirtualTimer final : public Timer, public std::enable_shared_from_this<VirtualTimer> {
public:
    VirtualTimer(Seconds timerInterval, TimerRepeat timerRepeat, std::function<bool()> sendTick)
        : interval(timerInterval), repeat(timerRepeat), fire(std::move(sendTick)) {}

    void invalidate() override { valid = false; }
    bool isValid() const override { return valid; }

    Seconds interval;
    TimerRepeat repeat;
    // Sends the tick; false when the target is gone.
    std::function<bool()> fire;
    Seconds deadline = 0;
    bool valid = true;
};

VirtualRunLoop::VirtualRunLoop(Date wallClockStart) : wallClockStart_(wallClockStart) {}

void VirtualRunLoop::schedule(Seconds deadline, std::function<void()> work) {
    if (stopped_) return;
    // The sequence number keeps equal deadlines apart and in order: of two entries due at 1.0, the
    // one scheduled first runs first.
    due_.emplace(std::make_pair(deadline, sequence_++), std::move(work));
}

void VirtualRunLoop::scheduleTimer(const std::shared_ptr<VirtualTimer>& timer) {
    // The loop keeps the timer only weakly, as its owner does strongly; an invalidated timer is
    // still kept by its pending entry until that entry comes due and drops it.
    schedule(timer->deadline, [this, timer] {
        if (!timer->valid) return;
        // Done before the tick, so that a one-shot timer already reads as invalid inside its own
        // callback.
        if (timer->repeat == TimerRepeat::once) timer->valid = false;
        if (!timer->fire()) {
            timer->valid = false;
            return;
        }
        if (timer->valid && timer->repeat == TimerRepeat::repeating) {
            // Counts from the old deadline, which keeps the rhythm steady.
            timer->deadline += timer->interval;
            // A callback may itself advance the clock. With interval 1 and a tick at 1.0 that
            // advances by 3.5, the deadline 2.0 lies behind 4.5, so the next tick is at 5.5 and
            // the missed ones are skipped.
            if (timer->deadline <= uptime_) timer->deadline = uptime_ + timer->interval;
            scheduleTimer(timer);
        }
    });
}

std::shared_ptr<Timer> VirtualRunLoop::addTimer(Seconds interval, Action action, TimerRepeat repeat) {
    auto timer = std::make_shared<VirtualTimer>(interval, repeat, std::move(action));
    timer->deadline = uptime_ + interval;
    scheduleTimer(timer);
    return timer;
}

std::shared_ptr<Timer> VirtualRunLoop::addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) {
    auto timer = std::make_shared<VirtualTimer>(interval, repeat, [block = std::move(block)] {
        block();
        return true;
    });
    timer->deadline = uptime_ + interval;
    scheduleTimer(timer);
    return timer;
}

void VirtualRunLoop::performAfterDelay(Action action, Seconds delay) {
    schedule(uptime_ + delay, [action = std::move(action)] { action(); });
}

void VirtualRunLoop::async(std::function<void()> block) {
    const std::lock_guard lock(queuedMutex_);
    queued_.push_back(std::move(block));
}

void VirtualRunLoop::asyncAfter(Seconds delay, std::function<void()> block) { schedule(uptime_ + delay, std::move(block)); }

void VirtualRunLoop::takeQueuedBlocks() {
    std::vector<std::function<void()>> blocks;
    {
        const std::lock_guard lock(queuedMutex_);
        blocks.swap(queued_);
    }
    // Due now, but behind entries already waiting for this same moment, since their sequence
    // numbers are lower.
    for (auto& block : blocks) schedule(uptime_, std::move(block));
}

void VirtualRunLoop::advance(Seconds interval) {
    const Seconds end = uptime_ + interval;
    for (;;) {
        // Taken anew in each pass, so a block queued by running work still runs within this
        // advance, even one of zero length.
        takeQueuedBlocks();
        if (stopped_ || due_.empty() || due_.begin()->first.first > end) break;
        // Taken out of the map before it runs, because the work may schedule more or call stop,
        // which clears the map.
        auto entry = due_.extract(due_.begin());
        if (entry.key().first > uptime_) uptime_ = entry.key().first;
        entry.mapped()();
    }
    // From 2.0, advancing by 5 with one entry at 4.0 runs it at 4.0 and ends at 7.0. After a stop
    // the clock stays at the moment of stopping.
    if (!stopped_ && end > uptime_) uptime_ = end;
}

void VirtualRunLoop::stop() {
    // From here on schedule refuses work, so blocks queued later are dropped when next taken.
    stopped_ = true;
    due_.clear();
    const std::lock_guard lock(queuedMutex_);
    queued_.clear();
}

std::size_t VirtualRunLoop::pendingCount() const {
    const std::lock_guard lock(queuedMutex_);
    return due_.size() + queued_.size();
}

Seconds VirtualRunLoop::nextDeadlineFromNow() const {
    {
        const std::lock_guard lock(queuedMutex_);
        if (!queued_.empty()) return 0;
    }
    if (due_.empty()) return std::numeric_limits<Seconds>::infinity();
    return due_.begin()->first.first - uptime_;
}

} // namespace kestrova::platform::headless

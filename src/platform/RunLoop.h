#pragma once

#include "platform/Date.h"
#include "platform/Selector.h"
#include "platform/Timer.h"

#include <functional>
#include <memory>

namespace kestrova::platform {

enum class TimerRepeat { once, repeating };

// The main thread's run loop: repeating timers and delayed messages. Every callback runs on the
// main thread. Timers run in all modes, so they keep firing while a window is dragged.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // A timer that first fires one interval from now. A repeating timer schedules each tick from
    // the previous one (no drift) and, when ticks were missed, fires once and goes on from now.
    virtual std::shared_ptr<Timer> addTimer(Seconds interval, std::weak_ptr<ActionTarget> target, Selector selector,
                                            TimerRepeat repeat) = 0;

    // The same with a block in place of a target, for the platform's own timing (animations).
    virtual std::shared_ptr<Timer> addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) = 0;

    // Sends the message once, after the delay.
    virtual void performSelectorAfterDelay(std::weak_ptr<ActionTarget> target, Selector selector, Seconds delay) = 0;

    // Seconds on a steady clock that never jumps, from an arbitrary zero.
    virtual Seconds uptime() const = 0;
};

// The main dispatch queue. `async` may be called from any thread; blocks run on the main thread
// in the order they were queued.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void async(std::function<void()> block) = 0;
    virtual void asyncAfter(Seconds delay, std::function<void()> block) = 0;
};

} // namespace kestrova::platform

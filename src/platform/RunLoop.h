#pragma once

#include "platform/Date.h"
#include "platform/Action.h"
#include "platform/Timer.h"

#include <functional>
#include <memory>

namespace kestrova::platform {

enum class TimerRepeat { once, repeating };

// The main thread's run loop: repeating timers and delayed messages. Every callback runs on the
// main thread. Timers run in all modes, so they keep firing while a window is dragged.
//
// Threads and lifetimes: called on the main thread only. A timer or a delayed message holds its
// action's target weakly (see Action.h): a target that has gone receives nothing, and a repeating
// timer whose target has gone stops. A block given to a timer is owned by the timer and released
// on the main thread when the timer stops; it should hold the objects it serves weakly, since a
// scheduled timer lives on (kept by the loop) until it is invalidated, whoever else holds it.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // A timer that first fires one interval from now. A repeating timer schedules each tick from
    // the previous one (no drift) and, when ticks were missed, fires once and goes on from now.
    virtual std::shared_ptr<Timer> addTimer(Seconds interval, Action action, TimerRepeat repeat) = 0;

    // The same with a block in place of an action, for the platform's own timing (animations).
    virtual std::shared_ptr<Timer> addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) = 0;

    // Performs the action once, after the delay; it cannot be taken back, so the action holds its
    // target weakly and nothing happens if it has gone by then.
    virtual void performAfterDelay(Action action, Seconds delay) = 0;

    // Seconds on a steady clock that never jumps, from an arbitrary zero.
    virtual Seconds uptime() const = 0;
};

// The main dispatch queue. `async` may be called from any thread; blocks run on the main thread
// in the order they were queued, each in a later pass of the loop, never inside the call.
//
// What a block may capture: it runs on the main thread and is released there after it ran, but a
// block queued from another thread is also released on that thread if it never ran. Such a block
// holds the main thread's objects weakly (a weak_ptr it locks when it runs), never by reference,
// and copies the data it carries. Code on another thread holds the queue itself weakly too (the
// application owns it), and drops what it meant to queue once the queue has gone.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void async(std::function<void()> block) = 0;
    virtual void asyncAfter(Seconds delay, std::function<void()> block) = 0;
};

} // namespace kestrova::platform

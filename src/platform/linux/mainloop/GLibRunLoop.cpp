/*
 * Passes each timer request to GLibTimer::schedule, adapting plain blocks to its bool-returning
 * tick.
 */
#include "platform/linux/mainloop/GLibRunLoop.h"

#include "platform/linux/mainloop/GLibTimer.h"

#include <glib.h>

namespace kestrova::platform::linux {

std::shared_ptr<Timer> GLibRunLoop::addTimer(Seconds interval, Action action, TimerRepeat repeat) {
    return GLibTimer::schedule(interval, repeat, std::move(action));
}

std::shared_ptr<Timer> GLibRunLoop::addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) {
    // A plain block cannot report that its target is gone, so a repeating one runs until
    // invalidated.
    return GLibTimer::schedule(interval, repeat, [block = std::move(block)] {
        block();
        return true;
    });
}

void GLibRunLoop::performAfterDelay(Action action, Seconds delay) {
    // The returned timer can be dropped: its attached source owns it until it fires.
    GLibTimer::schedule(delay, TimerRepeat::once, std::move(action));
}

Seconds GLibRunLoop::uptime() const { return static_cast<Seconds>(g_get_monotonic_time()) / 1e6; }

} // namespace kestrova::platform::linux

#include "platform/linux/mainloop/GLibRunLoop.h"

#include "platform/linux/mainloop/GLibTimer.h"

#include <glib.h>

namespace kestrova::platform::glib {
namespace {

GLibTimer::Action sendToTarget(std::weak_ptr<ActionTarget> target, Selector selector) {
    return [target = std::move(target), selector] { return sendAction(target, selector); };
}

} // namespace

std::shared_ptr<Timer> GLibRunLoop::addTimer(Seconds interval, std::weak_ptr<ActionTarget> target, Selector selector,
                                             TimerRepeat repeat) {
    return GLibTimer::schedule(interval, repeat, sendToTarget(std::move(target), selector));
}

std::shared_ptr<Timer> GLibRunLoop::addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) {
    return GLibTimer::schedule(interval, repeat, [block = std::move(block)] {
        block();
        return true;
    });
}

void GLibRunLoop::performSelectorAfterDelay(std::weak_ptr<ActionTarget> target, Selector selector, Seconds delay) {
    GLibTimer::schedule(delay, TimerRepeat::once, sendToTarget(std::move(target), selector));
}

Seconds GLibRunLoop::uptime() const { return static_cast<Seconds>(g_get_monotonic_time()) / 1e6; }

} // namespace kestrova::platform::glib

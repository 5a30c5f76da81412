// The main run loop on GLib's default main context.
// [X] repeating and one-shot timers with weak targets, and timers with blocks
// [X] delayed messages
// [X] uptime on the monotonic clock (g_get_monotonic_time)
// [ ] run loop modes: the one GLib context serves every mode, so nothing is held back
//     during a window drag or a menu, which matches the common modes only
#pragma once

#include "platform/RunLoop.h"

namespace kestrova::platform::glib {

class GLibRunLoop final : public RunLoop {
public:
    std::shared_ptr<Timer> addTimer(Seconds interval, Action action, TimerRepeat repeat) override;
    std::shared_ptr<Timer> addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) override;
    void performAfterDelay(Action action, Seconds delay) override;
    Seconds uptime() const override;
};

} // namespace kestrova::platform::glib

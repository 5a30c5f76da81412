// The main run loop on GLib's default main context.
#pragma once

#include "platform/RunLoop.h"

namespace kestrova::platform::linux {

class GLibRunLoop final : public RunLoop {
public:
    std::shared_ptr<Timer> addTimer(Seconds interval, Action action, TimerRepeat repeat) override;
    std::shared_ptr<Timer> addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) override;
    void performAfterDelay(Action action, Seconds delay) override;
    Seconds uptime() const override;
};

} // namespace kestrova::platform::linux

#pragma once

#include "platform/Date.h"
#include "platform/headless/VirtualRunLoop.h"

#include <functional>
#include <optional>

namespace kestrova::replay {

// Real time as the pacer sees it, so that a test can stand in for the system's steady clock.
class RealClock {
public:
    virtual ~RealClock() = default;
    virtual platform::Seconds now() const = 0;
    virtual void sleepFor(platform::Seconds duration) = 0;
};

class SteadyRealClock final : public RealClock {
public:
    platform::Seconds now() const override;
    void sleepFor(platform::Seconds duration) override;
};

// Moves a virtual clock along with real time: it sleeps until the next piece of work falls due
// (or a short while, at most), then advances the virtual clock by the real time that passed,
// times the scale. Work runs one deadline at a time, so whoever looks after each step sees the
// time each change happened at.
class RealTimePacer {
public:
    enum class Outcome { finished, stopped };

    RealTimePacer(platform::headless::VirtualRunLoop& clock, double timeScale, RealClock& realClock)
        : clock_(clock), timeScale_(timeScale), realClock_(realClock) {}

    // Runs until `finished` says so, or until the virtual clock reaches `stopAfter`. `afterStep`
    // runs after each batch of work that fell due at one moment.
    Outcome run(std::optional<platform::Seconds> stopAfter, const std::function<bool()>& finished,
                const std::function<void()>& afterStep);

    // The longest real sleep: the files an installer writes are only noticed at the presenter's
    // own poll ticks, but a stop request should not wait for a far-off deadline.
    static constexpr platform::Seconds longestSleep = 0.05;
    // The shortest: a deadline a rounding error away must not make the loop spin.
    static constexpr platform::Seconds shortestSleep = 0.001;

private:
    platform::headless::VirtualRunLoop& clock_;
    double timeScale_;
    RealClock& realClock_;
};

} // namespace kestrova::replay

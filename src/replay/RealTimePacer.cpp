/*
 * Runs a virtual clock against a real one. Each turn of the loop either advances to one deadline
 * and lets the caller look, or catches up with real time and sleeps.
 */
#include "replay/RealTimePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kestrova::replay {

platform::Seconds SteadyRealClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyRealClock::sleepFor(platform::Seconds duration) {
    std::this_thread::sleep_for(std::chrono::duration<double>(duration));
}

RealTimePacer::Outcome RealTimePacer::run(std::optional<platform::Seconds> stopAfter,
                                          const std::function<bool()>& finished,
                                          const std::function<void()>& afterStep) {
    const platform::Seconds realStart = realClock_.now();
    const platform::Seconds virtualStart = clock_.uptime();
    for (;;) {
        // Asked before the stop time, so a presenter that ends just then still counts as finished.
        if (finished()) return Outcome::finished;
        const platform::Seconds now = clock_.uptime();
        if (stopAfter && now >= *stopAfter) return Outcome::stopped;

        // Measured from the start each time, so oversleeping does not add up. At scale 20, half a
        // real second after the start gives 10 virtual seconds.
        platform::Seconds target = virtualStart + (realClock_.now() - realStart) * timeScale_;
        if (stopAfter) target = std::min(target, *stopAfter);
        const platform::Seconds due = now + clock_.nextDeadlineFromNow();
        if (due <= target) {
            clock_.advance(due - now);
            afterStep();
            continue;
        }
        // Nothing falls due by the target, so this only moves the clock.
        if (target > now) clock_.advance(target - now);
        if (stopAfter && target >= *stopAfter) continue;

        // Back to real seconds: 2 virtual seconds at scale 20 make 0.1, which the clamp cuts to
        // 0.05.
        platform::Seconds wait = (due - target) / timeScale_;
        if (stopAfter) wait = std::min(wait, (*stopAfter - target) / timeScale_);
        realClock_.sleepFor(std::clamp(wait, shortestSleep, longestSleep));
    }
}

} // namespace kestrova::replay

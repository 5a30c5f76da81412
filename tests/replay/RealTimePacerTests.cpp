/*
 * Checks that the pacer moves a virtual run loop forward in step with real time, multiplied by a
 * scale. The tests drive it with a fake real clock that moves only when the pacer sleeps, so they
 * take no real time and can read off each sleep asked for. A run ends when its condition holds or
 * when the optional stop time is reached, and the step callback is called after each advance that
 * ran something due.
 */
#include "replay/RealTimePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova::replay {
namespace {

using platform::Seconds;
using platform::TimerRepeat;
using platform::headless::VirtualRunLoop;

// Real time that moves only when the pacer sleeps, by the sleep times `stretch` (a busy machine
// oversleeps).
class FakeRealClock final : public RealClock {
public:
    // A stretch of 1 sleeps exactly as long as asked; 100 turns a sleep of 0.01 s into a whole
    // second.
    explicit FakeRealClock(double sleepStretch = 1) : stretch(sleepStretch) {}
    Seconds now() const override { return time; }
    void sleepFor(Seconds duration) override {
        // Records the time asked for, not the stretched one, so the limits on sleeps can be
        // checked on a slow clock too.
        sleeps.push_back(duration);
        time += duration * stretch;
    }
    double stretch;
    // Starts away from zero, so a pacer that took the clock's reading for the time elapsed would
    // fail; the tests subtract this 100.
    Seconds time = 100;
    std::vector<Seconds> sleeps;
};

struct PacedRun {
    std::vector<Seconds> ticks;
    std::vector<Seconds> steps;
    RealTimePacer::Outcome outcome;
};

// A repeating timer on the virtual clock, paced until `lastTick` ticks have fired.
PacedRun pace(VirtualRunLoop& clock, FakeRealClock& real, double scale, Seconds interval, std::size_t lastTick,
              std::optional<Seconds> stopAfter = std::nullopt) {
    PacedRun run{};
    auto timer = clock.addTimer(interval, [&] { run.ticks.push_back(clock.uptime()); }, TimerRepeat::repeating);
    RealTimePacer pacer(clock, scale, real);
    run.outcome = pacer.run(stopAfter, [&] { return run.ticks.size() >= lastTick; },
                            [&] { run.steps.push_back(clock.uptime()); });
    return run;
}

TEST(RealTimePacer, ScalesRealTimeAndSleepsOnlyUntilTheNextDeadline) {
    VirtualRunLoop clock;
    FakeRealClock real;
    const auto run = pace(clock, real, 10, 0.25, 4);
    EXPECT_EQ(run.outcome, RealTimePacer::Outcome::finished);
    EXPECT_EQ(run.ticks, (std::vector<Seconds>{0.25, 0.5, 0.75, 1.0}));
    // One step for each tick, at the same virtual time: the callback runs before the clock moves
    // on to the next deadline.
    EXPECT_EQ(run.steps, run.ticks);
    // One virtual second at ten times real speed.
    EXPECT_NEAR(real.time - 100, 0.1, 2 * RealTimePacer::shortestSleep);
    for (const Seconds sleep : real.sleeps) EXPECT_LE(sleep, RealTimePacer::longestSleep);
}

TEST(RealTimePacer, SleepsAreCappedWhenTheNextDeadlineIsFar) {
    VirtualRunLoop clock;
    FakeRealClock real;
    const auto run = pace(clock, real, 1, 2.0, 1);
    EXPECT_EQ(run.ticks, (std::vector<Seconds>{2.0}));
    // With longer sleeps than the cap, 2 s would need only one; at least 40 means an average of 50
    // ms or less.
    EXPECT_GE(real.sleeps.size(), 40u);
    for (const Seconds sleep : real.sleeps) EXPECT_LE(sleep, RealTimePacer::longestSleep);
    EXPECT_NEAR(real.time - 100, 2.0, 2 * RealTimePacer::shortestSleep);
}

TEST(RealTimePacer, CatchingUpRunsEachDeadlineAsItsOwnStep) {
    VirtualRunLoop clock;
    FakeRealClock real(/*sleepStretch=*/100);
    // Every sleep lasts a hundred times too long, so real time can pass several deadlines at once.
    // The ticks must still see 0.25, 0.5 and so on, not the late time at which the pacer woke.
    const auto run = pace(clock, real, 1, 0.25, 6);
    EXPECT_EQ(run.ticks, (std::vector<Seconds>{0.25, 0.5, 0.75, 1.0, 1.25, 1.5}));
    EXPECT_EQ(run.steps, run.ticks);
}

TEST(RealTimePacer, StopsExactlyAtTheStopTimeAfterRunningWhatFallsDueByThen) {
    VirtualRunLoop clock;
    FakeRealClock real;
    // A thousand ticks would need 500 virtual seconds, so the stop time is what ends this run. The
    // tick due exactly at 2.0 still fires, and 2 s at a hundredfold speed take 0.02 s.
    const auto run = pace(clock, real, 100, 0.5, 1000, /*stopAfter=*/2.0);
    EXPECT_EQ(run.outcome, RealTimePacer::Outcome::stopped);
    EXPECT_EQ(run.ticks, (std::vector<Seconds>{0.5, 1.0, 1.5, 2.0}));
    EXPECT_DOUBLE_EQ(clock.uptime(), 2.0);
    EXPECT_NEAR(real.time - 100, 0.02, 2 * RealTimePacer::shortestSleep);
}

TEST(RealTimePacer, BlocksQueuedFromAnotherThreadRunAtTheCurrentTime) {
    VirtualRunLoop clock;
    FakeRealClock real;
    std::vector<Seconds> ran;
    // The block is queued from within the timer's callback at 0.5 and must run at 0.5 as well,
    // although no further timer is there to wake the loop.
    clock.addTimer(0.5, [&] { clock.async([&] { ran.push_back(clock.uptime()); }); }, TimerRepeat::once);
    RealTimePacer pacer(clock, 10, real);
    pacer.run(std::nullopt, [&] { return !ran.empty(); }, [] {});
    EXPECT_EQ(ran, (std::vector<Seconds>{0.5}));
}

} // namespace
} // namespace kestrova::replay

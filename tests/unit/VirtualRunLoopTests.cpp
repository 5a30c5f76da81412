/*
 * Drives a VirtualRunLoop by hand and checks what it runs. Work is queued as timers, delayed
 * actions or blocks, and runs when the test calls advance, so the outcomes depend on virtual
 * seconds rather than real sleeping. Timer ticks and delayed actions are recorded in a
 * RecordingTarget, while plain blocks write to locals captured by reference.
 */
#include "platform/headless/VirtualRunLoop.h"

#include "RecordingTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrova::platform::headless {
namespace {

TEST(VirtualRunLoop, RepeatingTimerFiresOnEveryIntervalWithoutDrift) {
    VirtualRunLoop loop;
    auto target = std::make_shared<RecordingTarget>();
    auto timer = loop.addTimer(0.25, tickOf(target), TimerRepeat::repeating);
    loop.advance(0.24);
    EXPECT_EQ(target->received.size(), 0u);
    // 0.24 + 0.76 brings the clock to 1.0, so the deadlines 0.25, 0.5, 0.75 and 1.0 are all
    // reached in one call, the last one inclusively.
    loop.advance(0.76);
    EXPECT_EQ(target->received.size(), 4u);
    loop.advance(100);
    EXPECT_EQ(target->received.size(), 404u);
}

TEST(VirtualRunLoop, MissedTicksFireOnceAndTheTimerGoesOnFromNow) {
    VirtualRunLoop loop;
    auto target = std::make_shared<RecordingTarget>();
    auto timer = loop.addTimer(0.25, tickOf(target), TimerRepeat::repeating);
    loop.stall(10);
    // Stalling for 10 s passes 40 intervals, yet a zero-length advance delivers a single tick. The
    // next deadline is then 0.25 from here, which 0.24 misses and the further 0.01 reaches.
    loop.advance(0);
    EXPECT_EQ(target->received.size(), 1u);
    loop.advance(0.24);
    EXPECT_EQ(target->received.size(), 1u);
    loop.advance(0.01);
    EXPECT_EQ(target->received.size(), 2u);
}

TEST(VirtualRunLoop, InvalidatedTimersAndGoneTargetsNeverFire) {
    VirtualRunLoop loop;
    auto kept = std::make_shared<RecordingTarget>();
    auto gone = std::make_shared<RecordingTarget>();
    const std::weak_ptr<RecordingTarget> watch = gone;
    auto invalidated = loop.addTimer(0.25, tickOf(kept), TimerRepeat::repeating);
    auto orphaned = loop.addTimer(0.25, tickOf(gone), TimerRepeat::repeating);
    loop.performAfterDelay(weakAction(gone, &RecordingTarget::late), 0.1);
    invalidated->invalidate();
    // Drops the last strong reference while a timer and a delayed action are still pending; the
    // expired watch proves neither keeps the target alive.
    gone.reset();
    loop.advance(1);
    EXPECT_TRUE(kept->received.empty());
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(orphaned->isValid());
    EXPECT_FALSE(invalidated->isValid());
}

TEST(VirtualRunLoop, RunsDueWorkInDeadlineOrderAndBlocksQueuedFromOtherThreads) {
    VirtualRunLoop loop;
    std::vector<std::string> order;
    loop.asyncAfter(0.8, [&] { order.push_back("after 0.8"); });
    auto target = std::make_shared<RecordingTarget>();
    loop.performAfterDelay(weakAction(target, &RecordingTarget::late), 0.15);
    std::thread worker([&] { loop.async([&] { order.push_back("async"); }); });
    // Joining first guarantees the block is queued before the clock moves.
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the clock is advanced";
    loop.advance(0.1);
    EXPECT_EQ(order, std::vector<std::string>{"async"});
    loop.advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"async", "after 0.8"}));
    EXPECT_EQ(target->received, std::vector<std::string>{"late"});
}

TEST(VirtualRunLoop, WallClockJumpsLeaveTimersAlone) {
    VirtualRunLoop loop(Date{1000});
    auto target = std::make_shared<RecordingTarget>();
    auto timer = loop.addTimer(0.25, tickOf(target), TimerRepeat::repeating);
    loop.jumpWallClock(-3600);
    loop.advance(1);
    // The wall clock reads 1000 + 1 - 3600 = -2599, while the timer still ticks four times in the
    // advanced second.
    EXPECT_EQ(loop.now(), Date{1000 + 1 - 3600.0});
    EXPECT_EQ(target->received.size(), 4u);
}

TEST(VirtualRunLoop, StoppedLoopRunsNothingMore) {
    VirtualRunLoop loop;
    int runs = 0;
    loop.asyncAfter(0.1, [&] { ++runs; });
    loop.stop();
    loop.async([&] { ++runs; });
    loop.advance(1);
    EXPECT_EQ(runs, 0);
    // Stopping discards the block already waiting, and the one submitted afterwards is not kept
    // either.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

} // namespace
} // namespace kestrova::platform::headless

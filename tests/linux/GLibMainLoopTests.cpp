// The GLib main loop's timer, run loop and main queue, on a real GLib main loop.
// The real clock is never asserted to the millisecond: the tests check the schedule the timer
// keeps, counts and order, with bounds generous enough for a loaded machine.
#include "platform/linux/mainloop/GLibMainQueue.h"
#include "platform/linux/mainloop/GLibRunLoop.h"
#include "platform/linux/mainloop/GLibTimer.h"

#include "RecordingTarget.h"
#include "MainLoopTurning.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::platform::linux {
namespace {

using kestrova::desktoptest::runFor;
using kestrova::desktoptest::runUntil;

// What each firing saw: when it ran and the deadline it ran for.
struct Firing {
    gint64 time;
    gint64 deadline;
};

TEST(GLibTimer, RepeatingTimerKeepsItsScheduleFromThePreviousDeadlineNotFromTheFiring) {
    constexpr double interval = 0.01;
    constexpr gint64 intervalMicros = 10'000;
    constexpr std::size_t ticks = 150;
    std::vector<Firing> firings;
    std::shared_ptr<GLibTimer> timer;
    const gint64 scheduledAt = g_get_monotonic_time();
    timer = GLibTimer::schedule(interval, TimerRepeat::repeating, [&] {
        firings.push_back({g_get_monotonic_time(), timer->deadline()});
        // Every firing takes a while, as a poll tick does; a timer that counted from the firing
        // would fall behind by this much each time.
        g_usleep(1'500);
        return true;
    });
    ASSERT_TRUE(runUntil([&] { return firings.size() >= ticks; }));
    timer->invalidate();

    ASSERT_GE(firings.front().deadline, scheduledAt + intervalMicros);
    std::size_t onSchedule = 0;
    for (std::size_t k = 0; k < firings.size(); ++k) {
        SCOPED_TRACE("firing " + std::to_string(k));
        EXPECT_GE(firings[k].time, firings[k].deadline) << "fired early";
        if (k == 0) continue;
        // The next deadline is the previous one plus the interval; only when that had already
        // passed (the loop was held up for a whole interval or more) does it count from then,
        // which leaves a gap of at least two intervals.
        const gint64 gap = firings[k].deadline - firings[k - 1].deadline;
        if (gap == intervalMicros) ++onSchedule;
        else EXPECT_GE(gap, 2 * intervalMicros) << "a deadline counted from a late firing: the timer drifts";
    }
    EXPECT_GT(onSchedule, 0u);
}

TEST(GLibTimer, AfterAStallOneTickCatchesUpAndTheNextCountsFromThen) {
    constexpr double interval = 0.02;
    constexpr gint64 intervalMicros = 20'000;
    std::vector<Firing> firings;
    gint64 stallEnded = 0;
    std::shared_ptr<GLibTimer> timer;
    timer = GLibTimer::schedule(interval, TimerRepeat::repeating, [&] {
        firings.push_back({g_get_monotonic_time(), timer->deadline()});
        return true;
    });
    // Something else holds the main thread for ten intervals.
    GLibTimer::schedule(0.03, TimerRepeat::once, [&] {
        g_usleep(10 * intervalMicros);
        stallEnded = g_get_monotonic_time();
        return true;
    });
    const auto firedAfterStall = [&] {
        std::vector<Firing> after;
        for (const auto& firing : firings) {
            if (stallEnded != 0 && firing.time >= stallEnded) after.push_back(firing);
        }
        return after;
    };
    ASSERT_TRUE(runUntil([&] { return firedAfterStall().size() >= 3; }));
    timer->invalidate();

    const auto after = firedAfterStall();
    // One firing for the deadlines missed meanwhile...
    EXPECT_LT(after[0].deadline, stallEnded);
    // ...and the next deadlines count from then: no burst of the missed ticks.
    EXPECT_GE(after[1].deadline, after[0].time + intervalMicros);
    EXPECT_GE(after[1].time - after[0].time, intervalMicros);
    // The next deadline follows on from that one; on a loaded machine that held the loop once more,
    // past it, the second firing was late by an interval too and the schedule counts from then.
    if (after[1].time < after[1].deadline + intervalMicros) {
        EXPECT_EQ(after[2].deadline, after[1].deadline + intervalMicros);
    } else {
        EXPECT_GE(after[2].deadline, after[1].time + intervalMicros);
    }
}

TEST(GLibTimer, InvalidatedFromInsideAFiringItAndATimerDueWithItNeverFireAgain) {
    int ownTicks = 0;
    int otherTicks = 0;
    std::shared_ptr<GLibTimer> self;
    std::shared_ptr<GLibTimer> other;
    self = GLibTimer::schedule(0.01, TimerRepeat::repeating, [&] {
        if (++ownTicks == 3) {
            self->invalidate();
            // On the same schedule, a moment behind: due in this same pass of the loop or the next.
            other->invalidate();
        }
        return true;
    });
    other = GLibTimer::schedule(0.01, TimerRepeat::repeating, [&] {
        ++otherTicks;
        return true;
    });
    ASSERT_TRUE(runUntil([&] { return ownTicks >= 3; }));
    // The last reference to a timer invalidated inside its own firing was the one its firing held.
    self.reset();
    runFor(0.1);
    EXPECT_EQ(ownTicks, 3);
    EXPECT_EQ(otherTicks, 2);
    EXPECT_FALSE(other->isValid());
}

TEST(GLibTimer, TheLoopKeepsAScheduledTimerUntilItStops) {
    int ticks = 0;
    std::weak_ptr<GLibTimer> watched = GLibTimer::schedule(0.005, TimerRepeat::repeating, [&] { return ++ticks < 5; });
    ASSERT_FALSE(watched.expired()) << "dropped by its only caller, yet still scheduled";
    ASSERT_TRUE(runUntil([&] { return ticks >= 5; }));
    runFor(0.05);
    EXPECT_EQ(ticks, 5) << "an action that says it is no longer wanted stops the timer";
    EXPECT_TRUE(watched.expired()) << "a stopped timer is released by the loop";
}

TEST(GLibRunLoop, ATargetGoneBeforeItsMessageOrTickReceivesNothingAndItsTimerStops) {
    GLibRunLoop loop;
    auto target = std::make_shared<RecordingTarget>();
    const std::weak_ptr<RecordingTarget> watched = target;
    loop.performAfterDelay(tickOf(target), 0.02);
    const auto timer = loop.addTimer(0.01, tickOf(target), TimerRepeat::repeating);
    target.reset();
    EXPECT_TRUE(watched.expired()) << "the run loop held the target strongly";
    EXPECT_TRUE(runUntil([&] { return !timer->isValid(); })) << "a timer whose target has gone stops at its next deadline";
}

TEST(GLibRunLoop, DeliversTicksAndDelayedMessages) {
    GLibRunLoop loop;
    const auto target = std::make_shared<RecordingTarget>();
    const auto early = std::make_shared<RecordingTarget>();
    // Scheduled in deadline order: GLib dispatches sources that are due in the same pass in the
    // order they were attached.
    loop.performAfterDelay(weakAction(target, &RecordingTarget::early), 0.05);
    loop.performAfterDelay(weakAction(target, &RecordingTarget::late), 0.15);
    int blockTicks = 0;
    const auto timer = loop.addTimer(0.01, [&] { ++blockTicks; }, TimerRepeat::repeating);
    const auto once = loop.addTimer(0.01, tickOf(early), TimerRepeat::once);
    ASSERT_TRUE(runUntil([&] { return target->received.size() == 2; }));
    timer->invalidate();
    EXPECT_EQ(target->received, (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(early->received, std::vector<std::string>{"tick"});
    EXPECT_FALSE(once->isValid());
    EXPECT_GE(blockTicks, 1);
    const double now = loop.uptime();
    EXPECT_GT(now, 0);
    EXPECT_GE(loop.uptime(), now) << "uptime is monotonic";
}

TEST(GLibMainQueue, BlocksFromOtherThreadsRunOnTheMainThreadInTheOrderEachThreadQueuedThem) {
    constexpr int threads = 4;
    constexpr int blocksPerThread = 2000;
    GLibMainQueue queue;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(threads);  // touched on the main thread only
    std::atomic<int> offMainThread = 0;
    int ran = 0;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&, worker] {
            for (int index = 0; index < blocksPerThread; ++index) {
                queue.async([&, worker, index] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    seen[worker].push_back(index);
                    ++ran;
                });
            }
        });
    }
    const bool allRan = runUntil([&] { return ran == threads * blocksPerThread; });
    for (auto& worker : workers) worker.join();
    ASSERT_TRUE(allRan) << ran << " ran";
    EXPECT_EQ(offMainThread.load(), 0);
    for (int worker = 0; worker < threads; ++worker) {
        SCOPED_TRACE("thread " + std::to_string(worker));
        std::vector<int> expected(blocksPerThread);
        for (int index = 0; index < blocksPerThread; ++index) expected[index] = index;
        EXPECT_EQ(seen[worker], expected);
    }
}

TEST(GLibMainQueue, ABlockQueuedByABlockRunsInALaterPassAndAsyncAfterWaitsForItsDelay) {
    GLibMainQueue queue;
    std::vector<std::string> order;
    queue.async([&] {
        order.push_back("first");
        queue.async([&] { order.push_back("queued by first"); });
        order.push_back("first, after queueing");
    });
    queue.async([&] { order.push_back("second"); });
    const gint64 queuedAt = g_get_monotonic_time();
    gint64 delayedRanAt = 0;
    queue.asyncAfter(0.05, [&] {
        order.push_back("after 0.05 s");
        delayedRanAt = g_get_monotonic_time();
    });
    EXPECT_TRUE(order.empty()) << "async ran a block inside the call";
    ASSERT_TRUE(runUntil([&] { return order.size() == 5; }));
    std::erase(order, "after 0.05 s");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first, after queueing", "second", "queued by first"}));
    EXPECT_GE(delayedRanAt - queuedAt, 50'000);
}

TEST(GLibMainQueue, AQueuedBlockStillRunsWhenTheQueueObjectHasGone) {
    std::vector<int> ran;
    {
        GLibMainQueue queue;
        queue.async([&] { ran.push_back(1); });
    }
    ASSERT_TRUE(runUntil([&] { return ran.size() == 1; }));
}

} // namespace
} // namespace kestrova::platform::linux

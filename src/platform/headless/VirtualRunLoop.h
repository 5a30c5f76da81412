// The headless run loop and main queue on a virtual clock.
#pragma once

#include "platform/Date.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrova::platform::headless {

// Time stands still until `advance` moves it; due work then runs synchronously, in deadline order
// (ties in the order it was scheduled), on the calling thread.
class VirtualRunLoop final : public RunLoop, public MainQueue, public WallClock {
public:
    explicit VirtualRunLoop(Date wallClockStart = Date{0});

    // RunLoop
    std::shared_ptr<Timer> addTimer(Seconds interval, Action action, TimerRepeat repeat) override;
    std::shared_ptr<Timer> addTimer(Seconds interval, std::function<void()> block, TimerRepeat repeat) override;
    void performAfterDelay(Action action, Seconds delay) override;
    Seconds uptime() const override { return uptime_; }

    // MainQueue
    void async(std::function<void()> block) override;
    void asyncAfter(Seconds delay, std::function<void()> block) override;

    // WallClock
    Date now() const override { return Date{wallClockStart_.secondsSince1970 + uptime_ + wallClockOffset_}; }

    // Moves both clocks forward and runs everything that falls due on the way.
    void advance(Seconds interval);
    // Moves both clocks forward without running anything, as if the main thread had been busy.
    void stall(Seconds interval) { uptime_ += interval; }
    // Sets the wall clock forward or back; the steady clock and the timers are not affected.
    void jumpWallClock(Seconds offset) { wallClockOffset_ += offset; }
    // Drops all pending work and accepts no more: the process has ended.
    void stop();
    bool isStopped() const { return stopped_; }

    // Pending timers, delayed messages and blocks.
    std::size_t pendingCount() const;
    // The deadline of the earliest pending work, relative to now.
    Seconds nextDeadlineFromNow() const;

private:
    class VirtualTimer;
    void schedule(Seconds deadline, std::function<void()> work);
    void scheduleTimer(const std::shared_ptr<VirtualTimer>& timer);
    void takeQueuedBlocks();

    Date wallClockStart_;
    Seconds uptime_ = 0;
    Seconds wallClockOffset_ = 0;
    bool stopped_ = false;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<Seconds, std::uint64_t>, std::function<void()>> due_;
    mutable std::mutex queuedMutex_;
    std::vector<std::function<void()>> queued_;
};

} // namespace kestrova::platform::headless

// One idle source drains a locked FIFO, so blocks keep their order across threads; a block queued
// while blocks run waits for the next pass, so async never runs inside the call.
#include "platform/linux/mainloop/GLibMainQueue.h"

#include "platform/linux/mainloop/GLibTimer.h"

#include <glib.h>

namespace kestrova::platform::linux {

gboolean GLibMainQueue::drain(gpointer data) {
    auto& pending = *static_cast<Pending*>(data);
    std::deque<std::function<void()>> batch;
    {
        const MutexLock lock(pending.mutex);
        batch.swap(pending.blocks);
        pending.drainScheduled = false;
    }
    for (auto& block : batch) block();
    return G_SOURCE_REMOVE;
}

void GLibMainQueue::releasePending(gpointer data) {
    auto& pending = *static_cast<Pending*>(data);
    // Declared before the lock, so the last reference goes (and the mutex with it) after unlocking.
    std::shared_ptr<Pending> released;
    const MutexLock lock(pending.mutex);
    if (--pending.sources == 0) released = std::move(pending.keptAlive);
}

GLibMainQueue::GLibMainQueue() : pending_(std::make_shared<Pending>()) {}

void GLibMainQueue::async(std::function<void()> block) {
    bool scheduleDrain = false;
    {
        const MutexLock lock(pending_->mutex);
        pending_->blocks.push_back(std::move(block));
        scheduleDrain = !pending_->drainScheduled;
        pending_->drainScheduled = true;
        if (scheduleDrain && pending_->sources++ == 0) pending_->keptAlive = pending_;
    }
    // g_idle_add_full attaches to the default context and wakes it, from whatever thread.
    if (scheduleDrain) g_idle_add_full(G_PRIORITY_DEFAULT, drain, pending_.get(), releasePending);
}

void GLibMainQueue::asyncAfter(Seconds delay, std::function<void()> block) {
    GLibTimer::schedule(delay, TimerRepeat::once, [block = std::move(block)] {
        block();
        return true;
    });
}

} // namespace kestrova::platform::linux

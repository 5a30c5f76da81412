// The main dispatch queue on GLib's default main context.
#pragma once

#include "platform/Mutex.h"
#include "platform/RunLoop.h"

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>

namespace kestrova::platform::linux {

class GLibMainQueue final : public MainQueue {
public:
    GLibMainQueue();
    void async(std::function<void()> block) override;
    void asyncAfter(Seconds delay, std::function<void()> block) override;

private:
    // What the idle source drains; shared so a block queued late never reaches a freed queue.
    // While an idle source holds it, it keeps itself alive. The sources get it made before any
    // thread queued a block, and find everything else under its mutex: GLib's own locks order
    // the hand-over as well, but a thread checker does not see them.
    struct Pending {
        Mutex mutex;
        std::deque<std::function<void()>> blocks GUARDED_BY(mutex);
        bool drainScheduled GUARDED_BY(mutex) = false;
        int sources GUARDED_BY(mutex) = 0;
        std::shared_ptr<Pending> keptAlive GUARDED_BY(mutex);
    };
    static gboolean drain(gpointer pending);
    static void releasePending(gpointer pending);

    std::shared_ptr<Pending> pending_;
};

} // namespace kestrova::platform::linux

// A timer on the GLib main context that fires at precise monotonic deadlines.
#pragma once

#include "platform/Date.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"

#include <glib.h>

#include <functional>
#include <memory>

namespace kestrova::platform::linux {

class GLibTimer final : public Timer, public std::enable_shared_from_this<GLibTimer> {
public:
    // What the timer does when it fires; false when whatever it serves is gone, and the timer
    // then stops. A platform::Action is one.
    using Tick = std::function<bool()>;

    // Attaches the timer to the default main context; safe to call from any thread.
    static std::shared_ptr<GLibTimer> schedule(Seconds interval, TimerRepeat repeat, Tick action);

    GLibTimer(const GLibTimer&) = delete;
    GLibTimer& operator=(const GLibTimer&) = delete;
    ~GLibTimer() override;

    void invalidate() override;
    bool isValid() const override { return source_ != nullptr; }

    // The monotonic time (g_get_monotonic_time) of the next firing; while the action runs, the
    // time it fires for.
    gint64 deadline() const { return deadline_; }

private:
    GLibTimer(gint64 intervalMicroseconds, TimerRepeat repeat, Tick action);
    static gboolean dispatch(gpointer data);
    gboolean fire();
    void detach();

    gint64 interval_;
    gint64 deadline_ = 0;
    TimerRepeat repeat_;
    Tick action_;
    GSource* source_ = nullptr;
};

} // namespace kestrova::platform::linux

// Deadlines are kept as a source's ready time rather than as millisecond timeouts, so no rounding
// adds up; GLib's poll still wakes in whole milliseconds.
#include "platform/linux/mainloop/GLibTimer.h"

#include <algorithm>
#include <cmath>

namespace kestrova::platform::linux {
namespace {

// The shortest interval a timer accepts, so that a zero interval cannot spin the loop.
constexpr gint64 minimumIntervalMicroseconds = 100;

// A source with neither prepare nor check is dispatched once its ready time has come.
gboolean dispatchSource(GSource*, GSourceFunc callback, gpointer data) {
    return callback ? callback(data) : G_SOURCE_REMOVE;
}

GSourceFuncs deadlineSourceFuncs = {nullptr, nullptr, dispatchSource, nullptr, nullptr, nullptr};

void releaseOwner(gpointer data) { delete static_cast<std::shared_ptr<GLibTimer>*>(data); }

} // namespace

GLibTimer::GLibTimer(gint64 intervalMicroseconds, TimerRepeat repeat, Tick action)
    : interval_(intervalMicroseconds), repeat_(repeat), action_(std::move(action)) {}

GLibTimer::~GLibTimer() {
    if (source_) {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
}

std::shared_ptr<GLibTimer> GLibTimer::schedule(Seconds interval, TimerRepeat repeat, Tick action) {
    const auto micros = std::max(minimumIntervalMicroseconds, static_cast<gint64>(std::llround(interval * 1e6)));
    std::shared_ptr<GLibTimer> timer(new GLibTimer(micros, repeat, std::move(action)));
    timer->deadline_ = g_get_monotonic_time() + micros;
    timer->source_ = g_source_new(&deadlineSourceFuncs, sizeof(GSource));
    g_source_set_name(timer->source_, "kestrova timer");
    g_source_set_ready_time(timer->source_, timer->deadline_);
    // The source owns the timer while it is attached, as a run loop retains its timers.
    g_source_set_callback(timer->source_, dispatch, new std::shared_ptr<GLibTimer>(timer), releaseOwner);
    g_source_attach(timer->source_, nullptr);
    return timer;
}

gboolean GLibTimer::dispatch(gpointer data) {
    // A copy keeps the timer alive while its action runs, whatever the action does to it.
    const std::shared_ptr<GLibTimer> self = *static_cast<std::shared_ptr<GLibTimer>*>(data);
    return self->fire();
}

gboolean GLibTimer::fire() {
    if (!source_) return G_SOURCE_REMOVE;
    const bool stillWanted = action_();
    if (!source_) return G_SOURCE_REMOVE;
    if (!stillWanted || repeat_ == TimerRepeat::once) {
        detach();
        return G_SOURCE_REMOVE;
    }
    deadline_ += interval_;
    const gint64 now = g_get_monotonic_time();
    if (deadline_ <= now) deadline_ = now + interval_;
    g_source_set_ready_time(source_, deadline_);
    return G_SOURCE_CONTINUE;
}

void GLibTimer::invalidate() {
    if (!source_) return;
    // Destroying the source drops its reference to this timer, which may be the last one.
    const auto keepAlive = shared_from_this();
    detach();
}

void GLibTimer::detach() {
    GSource* source = source_;
    source_ = nullptr;
    g_source_destroy(source);
    g_source_unref(source);
}

} // namespace kestrova::platform::linux

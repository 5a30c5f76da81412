// Turning GLib's default main context in tests of what runs on it.
#pragma once

#include <glib.h>

#include <functional>

namespace kestrova::desktoptest {

// Turns the default main context until `done` holds or `limit` seconds have passed; false then.
inline bool runUntil(const std::function<bool()>& done, double limit = 20) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(limit * 1'000'000);
    // A short heartbeat, so that a blocking iteration comes back to look at `done` and the limit.
    const guint heartbeat = g_timeout_add(5, [](gpointer) { return gboolean{G_SOURCE_CONTINUE}; }, nullptr);
    bool reached = done();
    while (!reached && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, TRUE);
        reached = done();
    }
    g_source_remove(heartbeat);
    return reached;
}

inline void runFor(double seconds) { runUntil([] { return false; }, seconds); }

} // namespace kestrova::desktoptest

#pragma once

#include <functional>
#include <memory>

// GIO's launch context, named without GIO's headers, which the program's entry does not see.
typedef struct _GAppLaunchContext GAppLaunchContext;

namespace kestrova::platform::linux {

// Where desktop entries are launched. The launch context that gives a new window its startup
// notification belongs to the display, which only its own thread may touch; so the launch runs on
// the thread that owns the context, whichever thread asks for it.
class DesktopLaunchSite {
public:
    // Calls `finished` once it no longer needs the context; until then the context lives and the
    // thread's main context runs, so replies the launch waits for (a D-Bus activation) arrive.
    using Launch = std::function<void(GAppLaunchContext* context, std::function<void()> finished)>;

    virtual ~DesktopLaunchSite() = default;

    // Runs the launch on the site's thread; returns at once or after it ran. Safe from any thread.
    virtual void run(Launch launch) = 0;
};

// Launches on the calling thread with GIO's plain context (no startup notification), running a main
// context of its own until the launch has finished; for use without a display.
std::shared_ptr<DesktopLaunchSite> plainLaunchSite();

} // namespace kestrova::platform::linux

#pragma once

namespace kestrova::platform {

// The messages the application object sends its delegate, on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Once, after the event loop has started.
    virtual void applicationDidFinishLaunching() = 0;
    // Once, after a terminate request, before the process ends.
    virtual void applicationWillTerminate() = 0;
    // Asked when the display has gone and the process ends at once, without a terminate request:
    // whether the program's work was done by then, so that the end still counts as a success.
    virtual bool applicationHasFinishedItsWork() = 0;
};

} // namespace kestrova::platform

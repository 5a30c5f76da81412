#pragma once

namespace kestrova::platform {

// A timer scheduled on the main run loop. Invalidating it means it never fires again, also when it
// is invalidated from inside its own firing; a timer whose target is gone stops firing by itself.
// The loop keeps a scheduled timer alive until it stops: dropping the last reference does not stop
// it, invalidating does. Used on the main thread only.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

} // namespace kestrova::platform

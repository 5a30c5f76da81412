#pragma once

namespace kestrova::platform {

// A timer scheduled on the main run loop. Invalidating it means it never fires again; a timer
// whose target is gone stops firing by itself.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

} // namespace kestrova::platform

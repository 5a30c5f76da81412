#pragma once

#include <memory>
#include <string_view>

namespace kestrova::platform {

// The name of an action message that the platform sends without a sender argument: a timer's
// tick, a delayed message or a button press. Names compare by their text.
struct Selector {
    std::string_view name;
    friend bool operator==(const Selector&, const Selector&) = default;
};

// An object that can receive action messages by name. Timers, delayed messages and buttons hold
// their target weakly: a target that is gone receives nothing.
class ActionTarget {
public:
    virtual ~ActionTarget() = default;
    // Returns false for a name the target does not know.
    virtual bool performAction(Selector selector) = 0;
};

// How every sender delivers a message: to the target if it is still there, on the calling thread.
// Returns whether the target was there. A name the target does not know is a programming error
// (see ProgrammingError.h): a button or timer wired to the wrong name ends the process the first
// time it fires, so a test that presses or waits for it fails instead of seeing nothing happen.
bool sendAction(const std::weak_ptr<ActionTarget>& target, Selector selector);

} // namespace kestrova::platform

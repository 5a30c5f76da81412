#pragma once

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
    // Returns false for a name the target does not know; the message is then dropped.
    virtual bool performAction(Selector selector) = 0;
};

} // namespace kestrova::platform

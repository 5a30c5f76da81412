#pragma once

#include "platform/Action.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrova::platform {

// A target with a few actions that keeps the names of those it received, in order.
class RecordingTarget final {
public:
    void tick() { received.emplace_back("tick"); }
    void early() { received.emplace_back("early"); }
    void late() { received.emplace_back("late"); }
    std::vector<std::string> received;
};

inline Action tickOf(const std::weak_ptr<RecordingTarget>& target) { return weakAction(target, &RecordingTarget::tick); }

} // namespace kestrova::platform

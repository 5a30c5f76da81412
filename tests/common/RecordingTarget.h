#pragma once

#include "platform/Selector.h"

#include <string>
#include <vector>

namespace kestrova::platform {

// A target that accepts every action and keeps the names it received, in order.
class RecordingTarget final : public ActionTarget {
public:
    bool performAction(Selector selector) override {
        received.emplace_back(selector.name);
        return true;
    }
    std::vector<std::string> received;
};

} // namespace kestrova::platform

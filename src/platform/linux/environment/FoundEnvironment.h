// The variables the presenter's start set for itself, as it found them, for the programs it starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::linux {

struct FoundVariable {
    const char* name;
    // None when the variable was not set.
    std::optional<std::string> value;
};

// Remembers the variable's value before the start changes it; a later call for the same name
// keeps the first value. Call while no other thread runs.
void rememberFoundVariable(const char* name);

// What rememberFoundVariable remembered, in its order.
const std::vector<FoundVariable>& foundVariables();

} // namespace kestrova::platform::linux

/*
 * Keeps one process-wide list of variables with the values they had when first remembered. Later
 * calls for a name already listed change nothing.
 */
#include "platform/linux/environment/FoundEnvironment.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace kestrova::platform::linux {
namespace {

// Written while no other thread runs, read afterwards.
std::vector<FoundVariable>& found() {
    static std::vector<FoundVariable> variables;
    return variables;
}

} // namespace

void rememberFoundVariable(const char* name) {
    auto& variables = found();
    if (std::any_of(variables.begin(), variables.end(),
                    [name](const FoundVariable& variable) { return std::strcmp(variable.name, name) == 0; })) {
        return;
    }
    const char* value = g_getenv(name);
    // Only the pointer to the name is stored, so it must outlive the list, as a literal does; the
    // value is copied.
    variables.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
}

const std::vector<FoundVariable>& foundVariables() { return found(); }

} // namespace kestrova::platform::linux

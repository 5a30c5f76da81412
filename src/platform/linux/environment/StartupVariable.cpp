#include "platform/linux/environment/StartupVariable.h"

#include "platform/linux/environment/FoundEnvironment.h"

#include <glib.h>

#include <cstring>

namespace kestrova::platform::linux {

void setStartupVariable(const char* name, const char* value, StartupVariableMode mode) {
    if (mode == StartupVariableMode::unlessSet && g_getenv(name)) return;
    rememberFoundVariable(name);
    g_setenv(name, value, TRUE);
}

void restoreStartupVariable(const char* name) {
    for (const FoundVariable& found : foundVariables()) {
        if (std::strcmp(found.name, name) != 0) continue;
        if (found.value) {
            g_setenv(name, found.value->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
        return;
    }
}

std::optional<std::string> takeStartupVariable(const char* name, bool forLaunchedPrograms) {
    const char* value = g_getenv(name);
    if (!value) return std::nullopt;
    std::optional<std::string> taken(value);
    if (forLaunchedPrograms) rememberFoundVariable(name);
    g_unsetenv(name);
    return taken;
}

} // namespace kestrova::platform::linux

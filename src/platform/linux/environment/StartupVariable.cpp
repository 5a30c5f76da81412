/*
 * Changes this process's environment, storing the found value in FoundEnvironment's list before a
 * write, and restores from that list. variableAtStart bypasses the live environment and parses the
 * kernel's copy instead.
 */
#include "platform/linux/environment/StartupVariable.h"

#include "platform/linux/environment/FoundEnvironment.h"

#include <glib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace kestrova::platform::linux {

void setStartupVariable(const char* name, const char* value, StartupVariableMode mode) {
    // A variable set to an empty string counts as set; returning here remembers nothing, so a
    // later restore leaves it alone.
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
    // Copied before g_unsetenv, which may invalidate the pointer g_getenv returned.
    std::optional<std::string> taken(value);
    if (forLaunchedPrograms) rememberFoundVariable(name);
    g_unsetenv(name);
    return taken;
}

} // namespace kestrova::platform::linux

namespace kestrova::platform::linux {

std::optional<std::string> variableAtStart(const char* name) {
    // The kernel keeps the environment given to execve, unchanged by setenv and unsetenv.
    std::ifstream file("/proc/self/environ", std::ios::binary);
    // If the file cannot be opened this is empty, the loop is skipped and the result is none.
    const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The equals sign keeps HOME from matching an entry such as HOMEPAGE=x.
    const std::string prefix = std::string(name) + "=";
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(at, prefix.size(), prefix) == 0) {
            // With "A=1\0HOME=/r\0" and HOME, at is 4, end 11 and the prefix 5 long, so 2
            // characters from 9 give "/r".
            return environment.substr(at + prefix.size(), end - at - prefix.size());
        }
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace kestrova::platform::linux

// Variables of the environment that GTK's start reads: set for this process, or taken out of it.
// The programs the presenter starts get each one as it was found (FoundEnvironment.h), so nothing
// is put back.
#pragma once

#include "platform/linux/environment/EnvironmentRule.h"

#include <optional>
#include <string>

namespace kestrova::platform::linux {

enum class StartupVariableMode { unlessSet, always };

// Sets the variable for this process, unlessSet only where the environment has no value of its
// own. The programs the presenter starts get the value found. Call before the first thread.
void setStartupVariable(const char* name, const char* value, StartupVariableMode mode = StartupVariableMode::unlessSet);

// Puts back the value the variable had before setStartupVariable changed it. Call only while no
// other thread runs.
void restoreStartupVariable(const char* name);

// The variable's value, taken out of the environment. With `forLaunchedPrograms` the programs
// the presenter starts get it back. Call before the first thread.
std::optional<std::string> takeStartupVariable(const char* name, bool forLaunchedPrograms);

// The variable's value in the environment the process was started with, whatever was taken out
// of it since (GDK takes DESKTOP_STARTUP_ID out when it is loaded, before main); none when it was
// not set or that environment cannot be read.
std::optional<std::string> variableAtStart(const char* name);

} // namespace kestrova::platform::linux

#pragma once

#include "platform/linux/workspace/DesktopOpenFailure.h"

#include <optional>
#include <string>

namespace kestrova::platform::linux {

// Whether the path names something execve can start: nothing there is notFound, anything but a
// regular file with execute permission is notExecutable. Links are followed.
std::optional<OpenFailure> executableProblem(const std::string& path);

} // namespace kestrova::platform::linux

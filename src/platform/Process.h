#pragma once

#include <string_view>

namespace kestrova::platform {

// Writes the bytes to standard error unchanged, in one write where the system allows.
void writeToStandardError(std::string_view bytes);

// Ends the process at once with the status.
[[noreturn]] void exitProcess(int status);

} // namespace kestrova::platform

#pragma once

#include <string_view>

namespace kestrova::platform {

// Ends the process on a mistake in the program itself, of the kind that any run of the code path
// shows (a layout the backend cannot express): one line on standard error, then abort. Going on
// would turn it into a view that sits in the wrong place, which no user could tell from a working
// program.
[[noreturn]] void programmingError(std::string_view what);

} // namespace kestrova::platform

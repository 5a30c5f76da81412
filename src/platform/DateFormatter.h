#pragma once

#include "platform/Date.h"

#include <string>

namespace kestrova::platform {

// The internet date-time form, in UTC to whole seconds: "2026-12-18T15:36:24Z" (20 characters).
std::string iso8601String(Date date);

} // namespace kestrova::platform

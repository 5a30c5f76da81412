/*
 * Writes a date as ISO 8601 text in UTC, to the whole second.
 */
#include "platform/DateFormatter.h"

#include <time.h>

#include <cmath>

namespace kestrova::platform {

std::string iso8601String(Date date) {
    // Rounds down before 1970 too: -0.5 gives 23:59:59, not midnight.
    const auto seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
    tm utc {};
    ::gmtime_r(&seconds, &utc);
    char buffer[32];
    const std::size_t length = ::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

} // namespace kestrova::platform

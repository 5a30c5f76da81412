/*
 * Reads the real-time clock as seconds since 1970, with the nanoseconds as a fraction.
 */
#include "platform/Date.h"

#include <time.h>

namespace kestrova::platform {

Date SystemWallClock::now() const {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Date{static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9};
}

} // namespace kestrova::platform

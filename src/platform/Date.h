#pragma once

namespace kestrova::platform {

// A duration in seconds, as the presenter's timing rules are written.
using Seconds = double;

// A point in wall-clock time: seconds since 1970-01-01T00:00:00Z. It follows the wall clock,
// so it can jump when the system time is set; timers run on a steady clock instead.
struct Date {
    double secondsSince1970 = 0;

    Seconds timeIntervalSince(const Date& earlier) const { return secondsSince1970 - earlier.secondsSince1970; }
    friend bool operator==(const Date&, const Date&) = default;
};

// Where the current wall-clock time comes from. The real backend reads the system clock; the
// headless one keeps a virtual clock that only moves when a test moves it.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual Date now() const = 0;
};

// The system's wall clock.
class SystemWallClock final : public WallClock {
public:
    Date now() const override;
};

} // namespace kestrova::platform

// Whether a D-Bus bus answers, found out within a bound, before the libraries that would wait on it
// for good are started. The connection and the bus's answer to its authentication are each waited
// for with poll() against one deadline, on the calling thread, so no thread is left behind to
// outlive the answer. The bus daemon answers that itself, so a daemon that is stopped or wedged is
// found out, and the probe registers nothing on the bus. The addresses of the unix transport, by
// path or abstract name, are tried in their order as the D-Bus libraries try them; other transports
// (tcp, launchd, systemd, ...) are reported as not probed and left to the libraries. The
// accessibility bus's address is asked of the session bus (org.a11y.Bus GetAddress) on the same terms.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kestrova::platform::linux {

// A local bus answers in well under a millisecond, and starting the accessibility bus on demand
// takes a few tens; as for the display, past this a bus is taken as gone, and the window shows
// without it.
constexpr std::chrono::milliseconds busAnswerBound{5000};

enum class BusAnswer {
    // The bus took the connection and answered: it can be used.
    answered,
    // It took the connection and did not answer within the bound: whoever waits on it waits for good.
    silent,
    // Nothing there, or it turned the connection down: the libraries find that out at once.
    unreachable,
    // An address in a form this probe does not speak.
    notProbed,
};

// Connects to the bus at the D-Bus address and waits for its answer to authentication, within the
// bound.
BusAnswer probeBus(const std::string& address, std::chrono::milliseconds bound);

struct AccessibilityBusLookup {
    // How the session bus itself answered.
    BusAnswer session = BusAnswer::unreachable;
    // The accessibility bus's address, when the session bus gave one.
    std::optional<std::string> address;
};

// Connects to the session bus at the address, says Hello and asks where the accessibility bus is,
// within the bound (which includes starting the bus's launcher, when the session bus starts it on
// demand).
AccessibilityBusLookup lookUpAccessibilityBus(const std::string& sessionAddress, std::chrono::milliseconds bound);

} // namespace kestrova::platform::linux

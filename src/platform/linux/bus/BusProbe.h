// Whether a D-Bus bus can be used, found out within a bound, before the libraries that would wait
// on it for good are started. A bus counts as usable only once it has gone through the whole
// handshake a client makes: its authentication accepted, then Hello answered with a method
// return. Every wait (the connection, each line, each message) is a poll() against one deadline,
// on the calling thread, so no thread is left behind to outlive the answer, and a bus that
// answers anything else, or too slowly, costs what is left of the bound and no more. The bus
// daemon answers Hello itself, so a daemon that is stopped or wedged is found out.
//
// The parts of an address are tried in their order, as the D-Bus libraries try them: unix by path
// or abstract name, tcp and nonce-tcp to a numeric host or localhost. A part the libraries would
// not connect to (a transport they do not know here, a unix part for servers only) is passed over
// as they pass it over. An address with a part that starts a program (autolaunch:, which starts a
// bus daemon through dbus-launch, and unixexec:) is refused whole, wherever that part stands:
// the presenter starts no bus. A tcp part by any other host name is refused as well: looking the
// name up may wait for a name server without a bound. The accessibility bus's address is asked of
// the session bus (org.a11y.Bus GetAddress) on the same terms.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform::linux {

// A local bus goes through its handshake in well under a millisecond, and starting the
// accessibility bus on demand takes a few tens; as for the display, past this a bus is taken as
// gone, and the window shows without it. It bounds every bus of the start together.
constexpr std::chrono::milliseconds busAnswerBound{5000};

// The time the start may spend waiting on buses, all of them together. Only the time spent in
// probes counts, so a slow display does not use it up. Main thread only.
class BusBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit BusBudget(Clock::duration total) : left_(total) {}

    // Keeps this much back from the waits that follow, for a bus that can only be found later.
    void keepBack(Clock::duration reserve) { reserve_ = reserve; }

    // A wait that may take what is left less what is kept back; what it takes is spent when it
    // ends.
    class Wait {
    public:
        explicit Wait(BusBudget& budget);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        Clock::time_point deadline() const { return deadline_; }

    private:
        BusBudget& budget_;
        Clock::time_point started_;
        Clock::time_point deadline_;
    };

    Clock::duration left() const { return left_; }

private:
    Clock::duration left_;
    Clock::duration reserve_{};
};

enum class BusAnswer {
    // The whole handshake, in time: the bus can be used.
    usable,
    // It took the connection, and the handshake was not through in time: whoever waits on it may
    // wait for good.
    silent,
    // It answered, but not with a handshake this client can go through (another protocol, bytes
    // that are no message, a message larger than any answer to Hello, a login turned down, an
    // early close).
    unusable,
    // Nothing there, or it turned the connection down.
    unreachable,
    // An address that starts a program, or that cannot be probed within the bound.
    refused,
};

// Whether an address has a part that starts a program when a client connects to it.
bool addressStartsPrograms(std::string_view address);

// Goes through the handshake with the bus at the D-Bus address, within what is left of the budget.
BusAnswer probeBus(const std::string& address, BusBudget& budget);

struct AccessibilityBusLookup {
    // How the session bus itself answered.
    BusAnswer session = BusAnswer::unreachable;
    // The accessibility bus's address, when the session bus gave one in time.
    std::optional<std::string> address;
};

// Goes through the handshake with the session bus at the address and asks where the accessibility
// bus is, within what is left of the budget (which includes starting the bus's launcher, when the
// session bus starts it on demand).
AccessibilityBusLookup lookUpAccessibilityBus(const std::string& sessionAddress, BusBudget& budget);

} // namespace kestrova::platform::linux

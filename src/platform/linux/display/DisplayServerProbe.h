// Whether a display server answers, found out within a bound. The connection is made on a thread
// of its own, which is left to itself when the bound passes, so a server that accepts the
// connection and never answers costs the bound and no more. The connection stays open until the
// toolkit has made its own, so that an X server that resets when its last client leaves does not
// reset in between; an X server's root window properties are read on it within a bound. A socket
// handed to us in WAYLAND_SOCKET can be connected once only, so it is taken as answering without a
// probe.
#pragma once

#include "platform/linux/display/DisplayServerChoice.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::platform::linux {

// A connection to a display server that has answered; closed when this goes.
class AnsweredDisplayServer {
public:
    virtual ~AnsweredDisplayServer() = default;

    // The text (STRING) property of this name on the X server's root window, waited for at most
    // `bound`; nothing when it is not set, when the server does not answer in time, or when this is
    // not an X server.
    virtual std::optional<std::string> rootWindowText(const char*, std::chrono::milliseconds) const {
        return std::nullopt;
    }
};

struct DisplayProbe {
    // Null when there is no such server, it refused, or it did not answer in time.
    std::unique_ptr<AnsweredDisplayServer> answered;
    // The server did not answer in time, and the probing thread is left waiting for it: it may
    // still read the environment (xcb_connect reads XAUTHORITY and HOME), which therefore must
    // not be written any more. Otherwise the thread has ended.
    bool leftBehind = false;
};

// Connects to the server the environment names for `server` (DISPLAY, WAYLAND_DISPLAY) and
// waits at most `bound` for its first answer: the X11 connection setup, or a Wayland round trip.
DisplayProbe probeDisplayServer(DisplayServer server, std::chrono::milliseconds bound);

} // namespace kestrova::platform::linux

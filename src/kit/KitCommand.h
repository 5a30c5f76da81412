#pragma once

#include "platform/FileURL.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::kit {

// The variable by which an installer tells the updated application its session directory; `app-ready`
// without a directory writes into the one it names.
inline constexpr std::string_view sessionDirectoryVariable = "KESTROVA_UPDATE_SESSION_DIR";

// How long `wait-ready` waits without --timeout: the start's bounds (a silent display 5 s, the
// buses 5 s together, the marker 0.15 s after the window) with room for a loaded machine.
inline constexpr double defaultReadyTimeoutSeconds = 20;

namespace status {
inline constexpr int done = 0;
inline constexpr int failed = 1;          // a file could not be written or the directory read
inline constexpr int badUsage = 2;        // as the presenter's bad arguments
inline constexpr int timedOut = 3;        // wait-ready: no presenter-ready within the bound
inline constexpr int presenterEnded = 4;  // wait-ready: the presenter ended without presenter-ready
} // namespace status

struct WaitReady {
    platform::FileURL directory;
    double timeoutSeconds = defaultReadyTimeoutSeconds;
    std::optional<pid_t> presenter;
    friend bool operator==(const WaitReady&, const WaitReady&) = default;
};
struct Fail {
    platform::FileURL directory;
    std::string message;
    friend bool operator==(const Fail&, const Fail&) = default;
};
struct Cancel {
    platform::FileURL directory;
    friend bool operator==(const Cancel&, const Cancel&) = default;
};
struct AppReady {
    platform::FileURL directory;
    std::optional<std::string> appVersion;
    friend bool operator==(const AppReady&, const AppReady&) = default;
};
struct Outcome {
    platform::FileURL directory;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};
struct ShowVersion {
    friend bool operator==(const ShowVersion&, const ShowVersion&) = default;
};
struct ShowUsage {
    friend bool operator==(const ShowUsage&, const ShowUsage&) = default;
};

using KitCommand = std::variant<WaitReady, Fail, Cancel, AppReady, Outcome, ShowVersion, ShowUsage>;

// What is wrong with the command line, as the first line of the message on standard error.
struct UsageError {
    std::string reason;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

// The usage line, after the reason of a usage error and for --help.
inline constexpr std::string_view usageText =
    "usage: kestrova-update-session wait-ready DIR [--timeout S] [--pid PID] | fail DIR MESSAGE | cancel DIR |\n"
    "       app-ready [DIR] [--app-version V] | outcome DIR | --version | --help\n";

// Reads the whole argument vector, the program's path first. `environmentDirectory` is the value
// of `sessionDirectoryVariable` when it is set. Directories are trimmed of white space, as the
// presenter trims its --session-dir, so that both name the same directory.
std::variant<KitCommand, UsageError> parseKitCommand(const std::vector<std::string_view>& words,
                                                     std::optional<std::string_view> environmentDirectory);

} // namespace kestrova::kit

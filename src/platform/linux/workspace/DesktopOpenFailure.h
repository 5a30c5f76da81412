#pragma once

#include <string>

namespace kestrova::platform::linux {

// Why an application could not be opened.
struct OpenFailure {
    enum class Reason {
        // Nothing exists at the path, or a program that a desktop entry names is nowhere.
        notFound,
        // What would be started is not an executable regular file.
        notExecutable,
        // The location exists but holds nothing that could be started.
        nothingToLaunch,
        // The directory the program is to start in (a desktop entry's Path) cannot be entered.
        noWorkingDirectory,
        // Another failure, described by errorNumber (0 when the system gave no number).
        system,
        // The program started and ended within the grace period other than with status 0; waitStatus
        // says how, as waitpid reports it.
        quitAtOnce,
        // The desktop entry is started over D-Bus, and the bus could not start it.
        activationFailed,
    };

    Reason reason = Reason::system;
    int errorNumber = 0;
    int waitStatus = 0;

    friend bool operator==(const OpenFailure&, const OpenFailure&) = default;
};

// The failure as the desktop words it for the user, naming the application by its file name in
// the desktop's display form (valid UTF-8 whatever bytes the name holds), and the reason in a
// sentence of the program's own, never the system's error text (which follows the locale):
// "无法打开应用“kestrova.app”：找不到该应用。"
std::string openFailureDescription(const std::string& applicationPath, const OpenFailure& failure);

} // namespace kestrova::platform::linux

#pragma once

#include "platform/linux/process/ProcessHandle.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::platform::linux {

// What to start: the program, its arguments and where it runs.
struct LaunchCommand {
    // The absolute path handed to execve; nothing searches for it later.
    std::string executable;
    // The argument vector, the program's own name first.
    std::vector<std::string> arguments;
    // Where the program starts; the home directory stands in when it cannot be entered.
    std::string workingDirectory;
    // Variables set for the program on top of the presenter's environment.
    std::vector<std::pair<std::string, std::string>> environment;

    friend bool operator==(const LaunchCommand&, const LaunchCommand&) = default;
};

// The result of a start: the process identifier and a handle on that process, or the errno of the
// failed step. The handle is empty when the kernel has no pidfds. When the program ended within the
// grace period, waitStatus holds how (as waitpid reports it).
struct LaunchOutcome {
    int processIdentifier = 0;
    int errorNumber = 0;
    ProcessHandle process;
    std::optional<int> waitStatus;
};

// Starts the program as a process of its own and waits only until it has been executed.
//
// The program is started through an intermediate child that makes a new session, forks the program
// and exits at once; it is reaped here, so the program belongs to the system's reaper from the
// start, outlives the presenter and never stays a zombie of it. Its standard streams are /dev/null:
// an installer that reads the presenter's output through a pipe must see it end when the presenter
// does, not when the application quits. No other descriptor reaches it. A pipe that closes on exec
// tells whether execve succeeded and otherwise carries its errno. No shell is involved.
//
// The intermediate child waits to exit until the handle on the program has been taken and the grace
// period has passed or the program has ended, whichever is first: until then the program is its
// unreaped child, so its identifier cannot pass to another process meanwhile, and how it ended can
// be told.
//
// Blocks for the time of two forks and one exec and at most the grace period; call it off the main
// thread.
LaunchOutcome launchDetached(const LaunchCommand& command, std::chrono::milliseconds grace);

} // namespace kestrova::platform::linux

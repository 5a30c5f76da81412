// An X server (Xvfb) for one test program alone, on a display number it picks itself.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace kestrova::testing {

struct StartedXServer {
    pid_t pid;
    std::string display; // ":N"
};

// Starts Xvfb and waits until it names its display; nothing when it could not start.
inline std::optional<StartedXServer> startPrivateXServer() {
    int ready[2];
    if (::pipe(ready) != 0) return std::nullopt;
    const pid_t server = ::fork();
    if (server < 0) return std::nullopt;
    if (server == 0) {
        ::close(ready[0]);
        // Its notes on which display numbers were taken are of no interest here.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    char digit = 0;
    while (::read(ready[0], &digit, 1) == 1 && digit != '\n') number += digit;
    ::close(ready[0]);
    if (number.empty()) return std::nullopt;
    return StartedXServer{server, ":" + number};
}

} // namespace kestrova::testing

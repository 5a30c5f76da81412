#pragma once

#include <chrono>

namespace kestrova::platform::linux {

// A handle on one process that stays bound to it after it exits, so that a later process given the
// same identifier is never mistaken for it (a pidfd). Empty when the kernel has no pidfds.
class ProcessHandle {
public:
    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // The handle on the process with this identifier now, or an empty one when none can be had.
    // The caller must know that the identifier still names its process, for instance because the
    // process is a child of one it has not reaped yet.
    static ProcessHandle open(int processIdentifier);

    bool isEmpty() const { return fd_ < 0; }

    // Whether the process has ended; an empty handle knows of no process and reports it ended.
    bool hasExited() const;

    // Waits until the process has ended or the bound has passed; whether it ended. An empty handle
    // cannot tell and waits the whole bound.
    bool waitForExit(std::chrono::milliseconds bound) const;

private:
    explicit ProcessHandle(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace kestrova::platform::linux

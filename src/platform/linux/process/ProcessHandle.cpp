#include "platform/linux/process/ProcessHandle.h"

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrova::platform::linux {

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ProcessHandle ProcessHandle::open(int processIdentifier) {
    // Kernels before 5.3 answer ENOSYS; without a handle the caller cannot tell the process apart
    // from a later one, which it must handle as not knowing the process at all. The system call is
    // made directly because this C library declares its wrapper without C linkage for C++.
    const long fd = syscall(SYS_pidfd_open, processIdentifier, 0U);
    return ProcessHandle(fd >= 0 ? static_cast<int>(fd) : -1);
}

bool ProcessHandle::hasExited() const {
    if (fd_ < 0) {
        return true;
    }
    // A pidfd turns readable when its process has exited, whether or not it has been reaped.
    pollfd entry{fd_, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&entry, 1, 0)) < 0 && errno == EINTR) {
    }
    // A poll that fails cannot vouch for the process, and a process taken for ended is only started
    // once more, while one wrongly taken for running would never be started again.
    return ready != 0;
}

} // namespace kestrova::platform::linux

namespace kestrova::platform::linux {

bool ProcessHandle::waitForExit(std::chrono::milliseconds bound) const {
    if (fd_ < 0) {
        std::this_thread::sleep_for(bound);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd_, POLLIN, 0};
        const int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace kestrova::platform::linux

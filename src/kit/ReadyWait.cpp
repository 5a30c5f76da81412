#include "kit/ReadyWait.h"

#include "kit/SessionFiles.h"
#include "platform/Process.h"
#include "session/SessionFileNames.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace kestrova::kit {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int lookEveryMilliseconds = 100;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

enum class Look { ready, notYet, neverVisible };

Look lookForMarker(const std::string& directory, const std::string& marker, int& error) {
    struct stat status {};
    if (::stat(marker.c_str(), &status) == 0) return Look::ready;
    if (errno == ENOENT) return Look::notYet;  // also while the directory does not exist yet
    error = errno;
    // A name on the way that is not a directory: the marker's parent path ends elsewhere.
    if (error == ENOTDIR) {
        struct stat parent {};
        if (::stat(directory.c_str(), &parent) == 0 && !S_ISDIR(parent.st_mode)) return Look::neverVisible;
        return Look::notYet;
    }
    return error == EACCES || error == ELOOP || error == ENAMETOOLONG ? Look::neverVisible : Look::notYet;
}

} // namespace

std::variant<ReadyWaitResult, std::string> waitForPresenterReady(const platform::FileURL& directory,
                                                                  double timeoutSeconds,
                                                                  std::optional<pid_t> presenter) {
    const std::string& directoryPath = directory.path();
    const std::string marker = directory.appendingPathComponent(session::presenterReadyFileName).path();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::min(timeoutSeconds, 1e9)));

    Descriptor process;
    bool processGone = false;
    if (presenter) {
        const long fd = ::syscall(SYS_pidfd_open, *presenter, 0U);
        if (fd >= 0) {
            process.reset(static_cast<int>(fd));
            ::fcntl(process.get(), F_SETFD, FD_CLOEXEC);
        } else if (errno == ESRCH) {
            processGone = true;
        }
    }

    Descriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    bool watching = false;

    for (;;) {
        int error = 0;
        const Look look = lookForMarker(directoryPath, marker, error);
        if (look == Look::ready) return ReadyWaitResult::ready;
        if (look == Look::neverVisible) return pathErrorLine("cannot look into", directoryPath, error);
        if (processGone) return ReadyWaitResult::presenterEnded;
        const auto now = Clock::now();
        if (now >= deadline) return ReadyWaitResult::timedOut;

        // The watch is set once the directory is there; until then the looks every 0.1 s see it come.
        if (!watching && watch.get() >= 0) {
            watching = ::inotify_add_watch(watch.get(), directoryPath.c_str(),
                                           IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) >= 0;
        }

        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int wait = static_cast<int>(std::min<long long>(remaining, lookEveryMilliseconds));
        pollfd watched[2] = {{process.get(), POLLIN, 0}, {watching ? watch.get() : -1, POLLIN, 0}};
        if (::poll(watched, 2, wait) > 0) {
            if (watched[0].revents != 0) processGone = true;
            if (watched[1].revents != 0) {
                char events[4096];
                while (::read(watch.get(), events, sizeof events) > 0) {
                }
            }
        }
        // Without a pidfd the process is looked for after each wait (a zombie counts as ended).
        if (presenter && process.get() < 0 && !processGone) processGone = platform::processHasEnded(*presenter);
    }
}

} // namespace kestrova::kit

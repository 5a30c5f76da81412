#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kestrova::platform {
namespace {

void ignoreSignal(int) {}

} // namespace

void prepareStandardStreams() {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);

    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free number, which is this one: the ones below are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != descriptor) ::close(opened);
    }
}

void prepareSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool fileDescriptorsAreFree(int count) {
    std::vector<int> taken;
    for (int index = 0; index < count; ++index) {
        const int descriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0) break;
        taken.push_back(descriptor);
    }
    const bool free = static_cast<int>(taken.size()) == count;
    for (const int descriptor : taken) ::close(descriptor);
    return free;
}

void writeToStandardError(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void exitProcess(int status) {
    // The standard C++ streams write through C's (they are synchronised with stdio), so this
    // flushes what they wrote as well, without the presenter linking them in.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // _exit skips the leak check that the address sanitizer runs at exit: an instrumented build
    // runs it here, and a leak ends the process with the checker's status instead.
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

} // namespace kestrova::platform

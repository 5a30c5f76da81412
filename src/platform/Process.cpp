#include "platform/Process.h"

#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {

void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

bool processHasEnded(int processIdentifier) {
    if (::kill(processIdentifier, 0) != 0 && errno == ESRCH) return true;
    const std::string path = "/proc/" + std::to_string(processIdentifier) + "/stat";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // "pid (name) state ...": the name may hold any character, so the state follows the last ")".
    char status[512];
    const ssize_t length = ::read(descriptor, status, sizeof status - 1);
    ::close(descriptor);
    if (length <= 0) return false;
    status[length] = '\0';
    const char* nameEnd = std::strrchr(status, ')');
    return nameEnd && nameEnd[1] == ' ' && (nameEnd[2] == 'Z' || nameEnd[2] == 'X');
}

std::string systemErrorDescription(int error) {
    // Made once, on first use, and kept for the process's life.
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (plain == static_cast<locale_t>(nullptr)) return "error " + std::to_string(error);
    return ::strerror_l(error, plain);
}

void writeToStandardOutput(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }

void writeToStandardError(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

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

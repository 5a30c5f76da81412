#include "platform/linux/process/ApplicationLauncher.h"

#include "platform/linux/process/ChildSignals.h"
#include "platform/linux/bus/SessionBus.h"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace kestrova::platform::linux {

namespace {

// What the children report through the pipe. Each report is one write of eight bytes, which a pipe
// delivers whole, so the reports of the two children never interleave.
enum class ReportKind : std::int32_t { started = 1, forkFailed = 2, execFailed = 3, exited = 4 };

struct Report {
    ReportKind kind;
    std::int32_t value;
};

// Everything the children need, prepared before the fork: after it only async-signal-safe calls are
// allowed, so the children must not allocate.
struct PreparedCommand {
    const char* executable;
    char* const* arguments;
    char* const* environment;
    const char* workingDirectory;
    const char* homeDirectory;
    timespec grace;
};

void report(int fd, ReportKind kind, std::int32_t value) {
    const Report message{kind, value};
    while (write(fd, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

// Puts /dev/null on a standard descriptor, whatever the presenter has there.
bool redirectToNull(int standardFd, int flags) {
    const int fd = open("/dev/null", flags);
    if (fd < 0) {
        return false;
    }
    if (fd == standardFd) {
        return true;
    }
    const int moved = dup2(fd, standardFd);
    close(fd);
    return moved == standardFd;
}

[[noreturn]] void execProgram(const PreparedCommand& command, int reportFd) {
    resetSignalsForExec();

    if (!redirectToNull(STDIN_FILENO, O_RDONLY) || !redirectToNull(STDOUT_FILENO, O_WRONLY) ||
        !redirectToNull(STDERR_FILENO, O_WRONLY)) {
        report(reportFd, ReportKind::execFailed, errno);
        _exit(127);
    }

    // Every other descriptor closes on exec, the report pipe included, which is how the presenter
    // learns that execve succeeded. Kernels older than 5.11 lack the flag: there the pipe moves to
    // descriptor 3 and everything above it is closed now.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        if (reportFd != 3) {
            if (dup3(reportFd, 3, O_CLOEXEC) < 0) {
                report(reportFd, ReportKind::execFailed, errno);
                _exit(127);
            }
            reportFd = 3;
        }
        closefrom(4);
    }

    if (chdir(command.workingDirectory) != 0 && (command.homeDirectory == nullptr || chdir(command.homeDirectory) != 0)) {
        if (chdir("/") != 0) {
            report(reportFd, ReportKind::execFailed, errno);
            _exit(127);
        }
    }

    execve(command.executable, command.arguments, command.environment);
    report(reportFd, ReportKind::execFailed, errno);
    _exit(127);
}

timespec remainingUntil(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
        left.tv_nsec += 1'000'000'000L;
        --left.tv_sec;
    }
    return left.tv_sec < 0 ? timespec{0, 0} : left;
}

// Waits until the program ends or the grace period is over, whichever comes first; the wait status
// when it ended. SIGCHLD is blocked, so it stays pending until it is waited for here.
bool waitWithinGrace(pid_t program, const timespec& grace, int& status) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += grace.tv_sec;
    deadline.tv_nsec += grace.tv_nsec;
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_nsec -= 1'000'000'000L;
        ++deadline.tv_sec;
    }
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    for (;;) {
        const pid_t ended = waitpid(program, &status, WNOHANG);
        if (ended == program) {
            return true;
        }
        if (ended < 0 && errno != EINTR) {
            return false;
        }
        const timespec left = remainingUntil(deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0) {
            return false;
        }
        sigtimedwait(&childSignal, nullptr, &left);
    }
}

[[noreturn]] void runIntermediate(const PreparedCommand& command, int reportFd, int releaseFd) {
    // A session of its own keeps the program out of the presenter's terminal and process group, so
    // signals meant for the presenter (a Ctrl-C in its terminal) do not reach it.
    setsid();
    // An ignored SIGCHLD would let the kernel reap the program at once, and its identifier could
    // pass to another process before the presenter has taken its handle. Blocked, it waits for
    // waitWithinGrace; the program unblocks every signal before exec.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &defaultAction, nullptr);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignal, nullptr);
    const pid_t program = fork();
    if (program < 0) {
        report(reportFd, ReportKind::forkFailed, errno);
        _exit(1);
    }
    if (program == 0) {
        execProgram(command, reportFd);
    }
    report(reportFd, ReportKind::started, program);
    // Until this process exits the program stays its child, reaped by no one but this process, so
    // its identifier still names it while the presenter takes its handle. Any end of the wait will
    // do: a byte, or the presenter gone.
    char released = 0;
    while (read(releaseFd, &released, 1) < 0 && errno == EINTR) {
    }
    int status = 0;
    if (waitWithinGrace(program, command.grace, status)) {
        report(reportFd, ReportKind::exited, status);
    }
    _exit(0);
}

// Moves both descriptors above the standard ones, so that giving the program /dev/null as input
// cannot overwrite them, nor can they pass for its output, even when the presenter runs with
// descriptor 0, 1 or 2 closed. Both are closed when this fails.
bool keepAboveStandardDescriptors(int fds[2]) {
    for (int end = 0; end < 2; ++end) {
        if (fds[end] < 3) {
            const int moved = fcntl(fds[end], F_DUPFD_CLOEXEC, 3);
            const int saved = errno;
            close(fds[end]);
            if (moved < 0) {
                close(fds[1 - end]);
                errno = saved;
                return false;
            }
            fds[end] = moved;
        }
    }
    return true;
}

bool openReportPipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC) == 0 && keepAboveStandardDescriptors(fds);
}

// The release channel is a socket rather than a pipe because send can refuse SIGPIPE: a byte for an
// intermediate child that was killed meanwhile must not end the presenter.
bool openReleaseChannel(int fds[2]) {
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0 && keepAboveStandardDescriptors(fds);
}

// The intermediate child waits for a byte, not for the end of the channel: launches running at the
// same time may have forked copies of this end, and the channel would not end before they exit.
void releaseIntermediate(int& fd) {
    if (fd < 0) {
        return;
    }
    const char byte = 1;
    while (send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    close(fd);
    fd = -1;
}

LaunchOutcome failedLaunch(int errorNumber) {
    LaunchOutcome outcome;
    outcome.errorNumber = errorNumber;
    return outcome;
}

struct StrvDeleter {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};

} // namespace

LaunchOutcome launchDetached(const LaunchCommand& command, std::chrono::milliseconds grace) {
    if (command.arguments.empty()) {
        return failedLaunch(EINVAL);
    }
    std::vector<char*> arguments;
    arguments.reserve(command.arguments.size() + 1);
    for (const std::string& argument : command.arguments) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    // The variables of the presenter's own start are not the program's.
    std::unique_ptr<gchar*, StrvDeleter> environment(g_get_environ());
    for (const auto& [name, value] : variablesNotToInherit()) {
        environment.reset(value ? g_environ_setenv(environment.release(), name, value->c_str(), TRUE)
                                : g_environ_unsetenv(environment.release(), name));
    }
    for (const auto& [name, value] : command.environment) {
        environment.reset(g_environ_setenv(environment.release(), name.c_str(), value.c_str(), TRUE));
    }

    const auto graceSeconds = std::chrono::duration_cast<std::chrono::seconds>(grace);
    const PreparedCommand prepared{command.executable.c_str(),
                                   arguments.data(),
                                   environment.get(),
                                   command.workingDirectory.c_str(),
                                   g_get_home_dir(),
                                   {static_cast<time_t>(graceSeconds.count()),
                                    static_cast<long>(std::chrono::nanoseconds(grace - graceSeconds).count())}};

    int fds[2];
    if (!openReportPipe(fds)) {
        return failedLaunch(errno);
    }
    int releaseFds[2];
    if (!openReleaseChannel(releaseFds)) {
        const int saved = errno;
        close(fds[0]);
        close(fds[1]);
        return failedLaunch(saved);
    }
    const pid_t intermediate = fork();
    if (intermediate < 0) {
        const int saved = errno;
        close(fds[0]);
        close(fds[1]);
        close(releaseFds[0]);
        close(releaseFds[1]);
        return failedLaunch(saved);
    }
    if (intermediate == 0) {
        close(fds[0]);
        close(releaseFds[0]);
        runIntermediate(prepared, fds[1], releaseFds[1]);
    }
    close(fds[1]);
    close(releaseFds[1]);
    int releaseFd = releaseFds[0];

    LaunchOutcome outcome;
    int failure = 0;
    Report message{};
    for (;;) {
        const ssize_t count = read(fds[0], &message, sizeof message);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count != static_cast<ssize_t>(sizeof message)) {
            break;
        }
        switch (message.kind) {
        case ReportKind::started:
            outcome.processIdentifier = message.value;
            outcome.process = ProcessHandle::open(message.value);
            releaseIntermediate(releaseFd);
            break;
        case ReportKind::forkFailed:
        case ReportKind::execFailed:
            failure = message.value;
            break;
        case ReportKind::exited:
            outcome.waitStatus = message.value;
            break;
        }
    }
    close(fds[0]);
    releaseIntermediate(releaseFd);

    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }

    if (failure != 0) {
        return failedLaunch(failure);
    }
    if (outcome.processIdentifier <= 0) {
        // The intermediate child died before it could report, so no better errno is known.
        return failedLaunch(ECHILD);
    }
    return outcome;
}

} // namespace kestrova::platform::linux

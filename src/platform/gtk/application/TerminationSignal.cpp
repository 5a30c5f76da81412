#include "platform/gtk/application/TerminationSignal.h"

#include "platform/gtk/accessibility/BridgeShutdown.h"

#include <glib-unix.h>
#include <glib.h>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kestrova::platform::gtk {
namespace {

int wakeDescriptors[2] = {-1, -1};
timer_t fallbackTimer{};
bool fallbackTimerMade = false;

void restoreDefaultAction() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Only async-signal-safe calls: the default action back, so that the next SIGTERM (the timer's,
// or the sender's second one) ends the process at once; the timer armed; the main loop woken.
void onTerminationSignal(int) {
    const int savedErrno = errno;
    restoreDefaultAction();
    if (fallbackTimerMade) {
        struct itimerspec oneSecond {};
        oneSecond.it_value.tv_sec = 1;
        ::timer_settime(fallbackTimer, 0, &oneSecond, nullptr);
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptors[1], &byte, 1);
    errno = savedErrno;
}

gboolean onWoken(gint, GIOCondition, gpointer) {
    shutDownAccessibilityBridge();
    std::fflush(nullptr);
    ::raise(SIGTERM);
    // Not reached unless SIGTERM is blocked on this thread; then it ends the process when unblocked.
    return G_SOURCE_REMOVE;
}

} // namespace

void takeTerminationSignalOnMainLoop() {
    struct sigaction current {};
    if (::sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    if (wakeDescriptors[0] >= 0 || ::pipe2(wakeDescriptors, O_CLOEXEC | O_NONBLOCK) != 0) return;

    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGTERM;
    fallbackTimerMade = ::timer_create(CLOCK_MONOTONIC, &event, &fallbackTimer) == 0;
    g_unix_fd_add(wakeDescriptors[0], G_IO_IN, onWoken, nullptr);

    // A handler, not SIG_IGN: the programs the presenter starts get SIGTERM's default back at exec.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace kestrova::platform::gtk

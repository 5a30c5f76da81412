/*
 * Empties the signal mask, then walks the signal numbers to restore default actions.
 */
#include "platform/linux/process/ChildSignals.h"

#include <csignal>

namespace kestrova::platform::linux {

void resetSignalsForExec() {
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        // The system refuses to change the action of these two signals, so they are skipped.
        if (signalNumber != SIGKILL && signalNumber != SIGSTOP) {
            sigaction(signalNumber, &defaultAction, nullptr);
        }
    }
}

} // namespace kestrova::platform::linux

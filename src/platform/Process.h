#pragma once

#include <string>
#include <string_view>

namespace kestrova::platform {

// Makes the standard streams safe to use whatever the starting process left in their place. Call
// it first in `main`, while the process has one thread:
// - A write to a pipe or socket that nobody reads any more fails with EPIPE instead of ending the
//   process with SIGPIPE. A handler that does nothing is installed rather than SIG_IGN, because a
//   handled signal goes back to its default in the programs this process starts, and an ignored one
//   would stay ignored in them.
// - A standard descriptor (0, 1, 2) that is closed is opened on /dev/null, so that no file or
//   socket opened later takes its number and receives what is meant for standard error.
void prepareStandardStreams();

// Takes the signal state the presenter needs, whatever the starting process left: SIGCHLD at its
// default, so that the programs it starts stay its children until it has seen how they ended (an
// ignored SIGCHLD, which survives exec, has the kernel reap them unseen), and no signal blocked.
// Threads and started programs inherit both. Call it first in `main`, while the process has one
// thread.
void prepareSignals();

// Whether the process with this identifier has ended: no process has it (kill(pid, 0) answers
// ESRCH), or the one that has it has ended and waits for its parent to look (a zombie). A process of
// another user, which kill(2) may not signal, has not ended. An identifier that a new process has
// taken counts as that process.
bool processHasEnded(int processIdentifier);

// The system's description of an error number, in English whatever the locale, as in the
// programs' lines on standard error ("Permission denied").
std::string systemErrorDescription(int error);

// Writes the bytes to standard output unchanged, as writeToStandardError does to standard error.
void writeToStandardOutput(std::string_view bytes);

// Writes the bytes to standard error unchanged, in one write where the system allows. A failure
// (closed, full, nobody reading) is ignored: nothing more could be said about it.
void writeToStandardError(std::string_view bytes);

// Ends the process at once with the status: standard output and standard error are flushed, and
// nothing else runs, neither static destructors nor exit handlers, which worker threads that are
// still running could otherwise see half torn down.
[[noreturn]] void exitProcess(int status);

} // namespace kestrova::platform

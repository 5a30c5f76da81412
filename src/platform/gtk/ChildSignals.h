#pragma once

namespace kestrova::platform {

// Gives a forked child, before exec, the signal state a program expects at start: nothing blocked
// and every signal at its default disposition. Both survive exec, and the presenter's own (an
// ignored SIGPIPE, for one) are no business of the program it starts. Async-signal-safe.
void resetSignalsForExec();

} // namespace kestrova::platform

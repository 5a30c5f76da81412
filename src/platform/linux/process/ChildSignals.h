#pragma once

namespace kestrova::platform::linux {

// Gives a forked child, before exec, the signal state a program expects at start: nothing blocked
// and every signal at its default disposition. Both survive exec, and what the presenter was left
// with (a SIGHUP ignored by whoever started it, for one) is no business of the program it starts.
// Async-signal-safe.
void resetSignalsForExec();

} // namespace kestrova::platform::linux

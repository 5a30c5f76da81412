#pragma once

namespace kestrova::platform::gtk {

// From now on a SIGTERM ends the process as it always has, by that signal (so whoever sent it
// sees the status it expects), but on the main loop after the accessibility bridge's socket has
// been removed, so that it does not stay behind. Should the main loop not come round within a
// second (held by a display that does not answer, say), the signal's own default action ends the
// process all the same. A SIGTERM ignored by whoever started the presenter stays ignored.
// Call once, on the main thread, when the main loop is about to run.
void takeTerminationSignalOnMainLoop();

} // namespace kestrova::platform::gtk

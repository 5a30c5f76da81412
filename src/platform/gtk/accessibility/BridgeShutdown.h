#pragma once

namespace kestrova::platform::gtk {

// Removes, before the process ends, what the accessibility bridge made for screen readers to talk
// to the process directly: its listening socket in the user's runtime directory
// (`at-spi2-socket-<pid>`, or `socket` in an `at-spi2-XXXXXX` folder of its own, which goes too),
// as the bridge's exit handler does for a program that returns from `main`. The presenter ends
// through `_exit`, which runs no exit handlers, so without this the socket stays behind after
// every run that a screen reader saw. The bridge's own teardown is not called: on Debian 13 it
// releases accessibles that their widgets have already finalized, and crashes after a reopen.
// Only sockets this process holds open are removed; nothing happens where the bridge never
// started. Main thread only.
void shutDownAccessibilityBridge();

} // namespace kestrova::platform::gtk

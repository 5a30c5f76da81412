#pragma once

namespace kestrova::platform::gtk {

// Takes the process off the accessibility bus before it ends, as a program that returns from
// `main` does through the bridge's exit handler: the bridge closes its connections and removes the
// socket it made for screen readers to talk to the process directly
// ($XDG_RUNTIME_DIR/at-spi2-socket-<pid>). The presenter ends through `_exit`, which runs no exit
// handlers, so without this the socket stays behind after every run that a screen reader saw.
// Does nothing when the bridge never started (no accessibility bus, NO_AT_BRIDGE) or has been
// shut down already. Main thread only.
void shutDownAccessibilityBridge();

} // namespace kestrova::platform::gtk

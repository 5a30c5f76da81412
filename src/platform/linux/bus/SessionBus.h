#pragma once

#include "platform/linux/bus/BusProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::linux {

// The session bus the desktop runs, never one started for the presenter.
//
// Without a session bus in the environment, GLib and the accessibility bridge would each start a
// private one through X11 autolaunch (dbus-launch), and the services it activates for a reveal
// (a file manager, gvfs, dconf, ...) would outlive the presenter. An address that starts a bus
// when a client connects (autolaunch:, in any of its parts) is refused the same way. The presenter
// uses only a bus the desktop runs.

// The address the desktop gives: DBUS_SESSION_BUS_ADDRESS, else the user bus socket in
// $XDG_RUNTIME_DIR; empty when there is neither.
std::string sessionBusAddress();

// When the desktop gives no session bus, or an address that starts programs
// (addressStartsPrograms), sets DBUS_SESSION_BUS_ADDRESS to an address that every client library
// refuses at once, so that nothing in this process starts a bus. Changes the environment: call it
// at start, before any thread runs.
void refuseSessionBusAutolaunch();

// Whether refuseSessionBusAutolaunch changed the environment for want of an address: programs the
// presenter starts then get DBUS_SESSION_BUS_ADDRESS unset, as the desktop gave it.
bool sessionBusAutolaunchRefused();

// Whether the desktop gives a session bus that does not go through its handshake within what is
// left of the budget (a wedged or stopped bus daemon, a stale socket someone holds open, something
// that is no bus, a tcp bus that never answers): whoever waits on it may wait for good, and GTK's
// accessibility bridge would, inside gtk_init.
bool sessionBusIsUnusable(BusBudget& budget);

// Sets DBUS_SESSION_BUS_ADDRESS to the refused address, so that nothing in this process waits on
// the bus: the presenter then goes on as without a session bus. Programs it starts get the
// address as the desktop gave it. Changes the environment: call it while no other thread runs.
void refuseSessionBus();

// A variable as a program the presenter starts gets it: `value` is the desktop's, or none to
// leave the variable out.
struct InheritedVariable {
    const char* name;
    std::optional<std::string> value;
};

// The variables of the presenter's own start that a program it starts must not take for its own:
// its startup tokens (left out), the bus address where refuseSessionBusAutolaunch or
// refuseSessionBus replaced the desktop's (given back as the desktop gave it), and the
// variables the start set for itself (foundVariables, given back as found).
std::vector<InheritedVariable> variablesNotToInherit();

} // namespace kestrova::platform::linux

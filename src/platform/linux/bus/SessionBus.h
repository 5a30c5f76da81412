#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::linux {

// The session bus the desktop runs, never one started for the presenter.
//
// Without a session bus in the environment, GLib and the accessibility bridge would each start a
// private one through X11 autolaunch (dbus-launch), and the services it activates for a reveal
// (a file manager, gvfs, dconf, ...) would outlive the presenter. The presenter uses only the bus
// the desktop gives it.

// The address the desktop gives: DBUS_SESSION_BUS_ADDRESS, else the user bus socket in
// $XDG_RUNTIME_DIR; empty when there is neither.
std::string sessionBusAddress();

// When the desktop gives no session bus, sets DBUS_SESSION_BUS_ADDRESS to an address that every
// client library refuses at once, so that nothing in this process autolaunches a bus. Changes the
// environment: call it at start, before any thread runs.
void refuseSessionBusAutolaunch();

// Whether refuseSessionBusAutolaunch changed the environment: programs the presenter starts then
// get DBUS_SESSION_BUS_ADDRESS unset, as the desktop gave it.
bool sessionBusAutolaunchRefused();

// Whether the desktop's session bus takes connections and does not answer within busAnswerBound
// (a wedged bus daemon, a stale socket someone holds open): whoever waits on it waits for good,
// and GTK's accessibility bridge would, inside gtk_init.
bool sessionBusIsSilent();

// Sets DBUS_SESSION_BUS_ADDRESS to the refused address, so that nothing in this process waits on
// the silent bus: the presenter then goes on as without a session bus. Changes the environment:
// call it while no other thread runs.
void refuseSilentSessionBus();

// A variable as a program the presenter starts gets it: `value` is the desktop's, or none to
// leave the variable out.
struct InheritedVariable {
    const char* name;
    std::optional<std::string> value;
};

// The variables of the presenter's own start that a program it starts must not take for its own:
// its startup tokens (left out), the bus address where refuseSessionBusAutolaunch or
// refuseSilentSessionBus replaced the desktop's (given back as the desktop gave it), and the
// variables the start set for itself (foundVariables, given back as found).
std::vector<InheritedVariable> variablesNotToInherit();

} // namespace kestrova::platform::linux

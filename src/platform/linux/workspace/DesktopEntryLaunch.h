#pragma once

#include "platform/linux/workspace/DesktopOpenFailure.h"

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrova::platform::linux {

// How a desktop entry's launch went: the started program, which is the caller's child and still
// unreaped, or nothing when the entry was activated over D-Bus; else why it failed.
struct EntryLaunchOutcome {
    int processIdentifier = 0;
    std::optional<OpenFailure> failure;
};

// Starts a desktop entry of Type=Application, without files, the way the desktop does: through
// GIO's GDesktopAppInfo, so that TryExec, field codes and quoting follow the entry format,
// DBusActivatable=true entries are activated on the session bus, and StartupNotify=true entries get
// the context's startup id. Terminal=true entries run in Debian's x-terminal-emulator where it
// exists (GIO's own list of terminals otherwise).
//
// A spawned program gets a session of its own, default signal handling, /dev/null as its standard
// streams and no other descriptor, and starts in the entry's Path or, without one, in the
// directory that holds the entry. The caller must reap it.
//
// Calls `done` once: at once for a spawned program, or from the thread's main context when the
// D-Bus activation has been answered (success then means that the call succeeded).
void launchDesktopEntry(const std::string& entryPath, GAppLaunchContext* context,
                        std::function<void(EntryLaunchOutcome)> done);

// Opens the URI with the desktop's default application for the content type, detached in the same
// way, without waiting for it. False when there is none or it could not be started.
bool openWithDefaultApplication(const std::string& uri, const char* contentType);

} // namespace kestrova::platform::linux

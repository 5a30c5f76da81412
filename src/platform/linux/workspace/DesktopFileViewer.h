#pragma once

#include <string>
#include <vector>

namespace kestrova::platform::linux {

enum class RevealOutcome {
    // A file manager on the session bus took the ShowItems request.
    shownByFileManager,
    // No file manager answered; the desktop's default handler opened folders: a folder item
    // itself, any other item the folder that holds it.
    openedFolders,
    // Neither worked.
    failed,
};

// How long a file manager that already runs has to answer ShowItems before the folders are opened
// instead: five seconds leave room for a slow one without leaving the user long with nothing on
// screen, where D-Bus's default of 25 s did.
inline constexpr int revealTimeoutMilliseconds = 5000;

// How long a file manager that the bus starts for the request has, from the request, to start and
// answer before the folders are opened instead. A folder asked for while that file manager is
// still starting goes to the starting instance, which may quit without showing it (Caja does,
// started for ShowItems), so a slow start on a loaded machine must not be cut at the five seconds
// of one that already runs.
inline constexpr int startedFileManagerBoundMilliseconds = 20000;

// How long to wait, after a file manager left the bus without showing the items, for its processes
// to end before the folders are opened. Caja, started by the bus for ShowItems, answers (or not)
// and quits at once without a window; a folder window asked for while it is still exiting goes to
// the exiting instance and never shows.
inline constexpr int departureBoundMilliseconds = 2000;

// Shows the items selected in the file manager: org.freedesktop.FileManager1.ShowItems on the bus
// at `busAddress`, with each item's file URI and an empty startup id, once the bus has started the
// file manager where none runs. When no file manager answers (no bus, an unreachable one, no owner
// of the name and none to start, an error, or no reply within revealTimeoutMilliseconds, or within
// startedFileManagerBoundMilliseconds for one started for the request), or the one that answered
// leaves the bus within a second of it, the folders are opened with the desktop's default handler
// for folders instead: an item that is a folder itself, showing what it holds, and any other
// item's containing folder (the nearest one that exists); detached, with /dev/null as their
// standard streams. Nothing goes through a shell.
//
// Blocks the calling thread until done, running a main context of its own for the asynchronous
// calls; call it off the main thread. It uses a connection of its own, closed before it returns,
// so a bus that goes away cannot end the presenter.
RevealOutcome revealInFileViewer(const std::vector<std::string>& paths, const std::string& busAddress);

} // namespace kestrova::platform::linux

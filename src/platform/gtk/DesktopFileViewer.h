#pragma once

#include <string>
#include <vector>

namespace kestrova::platform {

enum class RevealOutcome {
    // A file manager on the session bus took the ShowItems request.
    shownByFileManager,
    // No file manager answered; the desktop's default handler opened the containing folders.
    openedContainingFolders,
    // Neither worked.
    failed,
};

// The session bus address from the environment, or an empty string when there is none.
std::string sessionBusAddress();

// Shows the items selected in the file manager: org.freedesktop.FileManager1.ShowItems on the bus
// at `busAddress`, with each item's file URI and an empty startup id. When no file manager answers
// (no bus, no owner of the name, an error or no reply in D-Bus's default timeout), each item's
// containing folder (the nearest one that exists) is opened with the desktop's default handler
// instead. Nothing goes through a shell.
//
// Blocks until the file manager replies; call it off the main thread. It uses a connection of its
// own, so it needs no main loop and a bus that goes away cannot end the presenter.
RevealOutcome revealInFileViewer(const std::vector<std::string>& paths, const std::string& busAddress);

} // namespace kestrova::platform

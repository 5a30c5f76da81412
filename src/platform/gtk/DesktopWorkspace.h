#pragma once

#include "platform/Workspace.h"

namespace kestrova::platform {

// The workspace on a Linux desktop, with GLib and GIO only: it works before and without GTK.
//
// [X] openApplication: an AppDir, a bundle (Contents/MacOS), a directory with one desktop entry,
//     an executable file or a desktop entry file (see resolveApplication), started detached
// [X] the completion on a thread of its own, after the program's exec has succeeded
// [X] errors worded for the user, naming the application
// [ ] configuration.activates: starting an application is all the workspace does. A startup or
//     activation token would need the display connection; the new window takes focus by the
//     window manager's usual rules.
// [X] activateFileViewerSelectingURLs: FileManager1.ShowItems, else the containing folders
//
// Neither call blocks the caller, and no object outlives its work: every request runs on a
// detached thread that holds copies of what it needs, so the workspace may go at any time.
class DesktopWorkspace final : public Workspace {
public:
    void openApplication(const FileURL& application, const OpenConfiguration& configuration,
                         OpenCompletion completion) override;

    void activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) override;
};

} // namespace kestrova::platform

#pragma once

#include "platform/Workspace.h"

#include <memory>

namespace kestrova::platform {

// The workspace on a Linux desktop, with GLib and GIO only: it works before and without GTK.
//
// [X] openApplication: an AppDir, a bundle (Contents/MacOS), a directory with one desktop entry,
//     an executable file or a desktop entry file (see resolveApplication), started detached
// [X] the completion on a thread of its own, after the program's exec has succeeded
// [X] an application opened again while the process this workspace started for the same path still
//     runs is not started again: the open succeeds with that process. Opens of one path at the same
//     time start at most one process. Without pidfds (Linux before 5.3) every open starts one.
// [X] errors worded for the user, naming the application; a failed open is tried anew next time
// [ ] configuration.activates: starting an application is all the workspace does. A startup or
//     activation token would need the display connection; the new window takes focus by the
//     window manager's usual rules, and an application opened again is not raised.
// [X] activateFileViewerSelectingURLs: FileManager1.ShowItems, else the containing folders
//
// Neither call blocks the caller, and the workspace may go at any time: every request runs on a
// detached thread that holds copies of what it needs, and shares with the workspace only the record
// of started processes, which lasts as long as the last of them.
class DesktopWorkspace final : public Workspace {
public:
    DesktopWorkspace();

    void openApplication(const FileURL& application, const OpenConfiguration& configuration,
                         OpenCompletion completion) override;

    void activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) override;

    // Defined with the workspace's requests, which are all that use it.
    class StartedApplications;

private:
    std::shared_ptr<StartedApplications> started_;
};

} // namespace kestrova::platform

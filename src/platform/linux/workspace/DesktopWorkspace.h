#pragma once

#include "platform/Workspace.h"
#include "platform/linux/workspace/DesktopLaunchSite.h"

#include <chrono>
#include <memory>

namespace kestrova::platform {

// The workspace on a Linux desktop, with GLib and GIO only: it works before and without GTK.
//
// [X] openApplication: an AppDir, a bundle (Contents/MacOS), a directory with one desktop entry,
//     an executable file or a desktop entry file (see resolveApplication), started detached, with
//     /dev/null as its standard streams; desktop entries through GIO as the desktop starts them
//     (launchDesktopEntry), on the launch site's thread
// [X] the completion on a thread of its own, once the program is shown to be alive: still running
//     after startupGrace, or ended within it with status 0 (a single-instance launcher that handed
//     over to a running copy). Any other end within the grace is an error saying how it ended. A
//     D-Bus activated entry has succeeded when the bus has answered the activation without error.
// [X] an application opened again while the process this workspace started for the same path still
//     runs is not started again: the open succeeds with that process. Opens of one path at the same
//     time start at most one process and all hear its outcome. Without pidfds (Linux before 5.3)
//     every open starts one.
// [X] errors worded for the user, naming the application; a failed open is tried anew next time
// [X] activateFileViewerSelectingURLs: FileManager1.ShowItems, else a folder item opened itself
//     and any other item's containing folder; one reveal at a time (see DesktopFileViewer)
//
// Neither call blocks the caller, and the workspace may go at any time: every open runs on a
// detached thread that holds copies of what it needs, and shares with the workspace only the record
// of started processes, which lasts as long as the last of them. A desktop entry's program is a
// child of the presenter; that thread reaps it when it ends.
class DesktopWorkspace final : public Workspace {
public:
    // How long a started program must live, unless it ends with status 0, for the open to count as
    // a success. Crashes at start (a missing library, an AppImage without FUSE, a traceback, a
    // terminal program without its terminal) end within a few tens of milliseconds; half a second
    // holds them with room to spare, and with the 0.8 s wait and the 0.2 s fade that follow a
    // success the presenter is gone about 1.5 s after the press.
    static constexpr std::chrono::milliseconds startupGrace{500};

    explicit DesktopWorkspace(std::shared_ptr<DesktopLaunchSite> launchSite = plainLaunchSite());

    void openApplication(const FileURL& application, OpenCompletion completion) override;

    void activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) override;

private:
    // Defined with the workspace's requests, which are all that use them.
    class StartedApplications;
    class Reveals;
    class OpenRequest;

    std::shared_ptr<DesktopLaunchSite> launchSite_;
    std::shared_ptr<StartedApplications> started_;
    std::shared_ptr<Reveals> reveals_;
};

} // namespace kestrova::platform

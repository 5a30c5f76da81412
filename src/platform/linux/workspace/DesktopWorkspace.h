#pragma once

#include "platform/Workspace.h"
#include "platform/linux/workspace/DesktopLaunchSite.h"

#include <chrono>
#include <memory>

namespace kestrova::platform::linux {

// The workspace on a Linux desktop, with GLib and GIO only: it works before and without GTK. An
// open resolves the application (resolveApplication), starts it detached or launches its desktop
// entry through GIO (launchDesktopEntry), and succeeds once the program is shown to be alive
// (startupGrace); a reveal asks the file manager (revealInFileViewer). What it does with each
// request is listed in ../Honoured.md.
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

    void openApplication(const FileURL& application, const OpenConfiguration& configuration,
                         OpenCompletion completion) override;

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

} // namespace kestrova::platform::linux

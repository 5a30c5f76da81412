#pragma once

#include "platform/AcceptedAndDropped.h"
#include "platform/FileURL.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

struct OpenConfiguration {
    // Accepted and dropped (platform/view/README.md).
    AcceptedAndDropped<bool> activates;
};

// The process that an open request started.
struct RunningApplication {
    int processIdentifier = 0;
};

// A failure as the platform words it for the user.
struct Error {
    std::string localizedDescription;
};

using OpenCompletion = std::function<void(std::optional<RunningApplication>, std::optional<Error>)>;

// The desktop: starting applications and showing files in the file browser.
//
// Threads and lifetimes: both operations are called on the main thread and return at once. An
// open request's completion is called exactly once, on whatever thread the desktop's answer
// arrives on: another thread, or the main thread (even inside the call, when the request cannot
// start at all), and possibly after the caller, the application and this workspace have gone. It
// must therefore hold everything it uses weakly or by value, touch nothing of the main thread,
// and only hand the outcome to the main queue (see MainQueue).
class Workspace {
public:
    virtual ~Workspace() = default;

    // Returns at once. The completion runs later, possibly on another thread, with an error or
    // none; no error means the application has started.
    virtual void openApplication(const FileURL& application, const OpenConfiguration& configuration,
                                 OpenCompletion completion) = 0;

    // Shows the file browser with the items selected.
    virtual void activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) = 0;
};

} // namespace kestrova::platform

#pragma once

#include "platform/FileURL.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

struct OpenConfiguration {
    bool activates = false;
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

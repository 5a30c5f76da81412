#pragma once

#include "platform/Workspace.h"

#include <mutex>
#include <vector>

namespace kestrova::platform::headless {

// A workspace that starts nothing and shows nothing: it records each request, and a test decides
// when and how an open request completes (from any thread, as a real desktop may).
class RecordingWorkspace final : public Workspace {
public:
    struct OpenRequest {
        FileURL application;
        OpenCompletion completion;
    };

    void openApplication(const FileURL& application, const OpenConfiguration& configuration,
                         OpenCompletion completion) override;
    void activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) override;

    std::size_t openRequestCount() const;
    OpenRequest openRequest(std::size_t index) const;
    // Calls the completion of request `index` on the calling thread.
    void completeOpenRequest(std::size_t index, std::optional<Error> error);

    std::vector<std::vector<FileURL>> revealedItems() const;

private:
    mutable std::mutex mutex_;
    std::vector<OpenRequest> openRequests_;
    std::vector<std::vector<FileURL>> revealed_;
};

} // namespace kestrova::platform::headless

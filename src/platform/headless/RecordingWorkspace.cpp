/*
 * Records open and reveal requests under one mutex, so they can be made and inspected from
 * different threads. An open request stays pending until completeOpenRequest answers it by its
 * index, in order of arrival.
 */
#include "platform/headless/RecordingWorkspace.h"

namespace kestrova::platform::headless {

void RecordingWorkspace::openApplication(const FileURL& application, const OpenConfiguration&,
                                         OpenCompletion completion) {
    const std::lock_guard lock(mutex_);
    openRequests_.push_back({application, std::move(completion)});
}

void RecordingWorkspace::activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) {
    const std::lock_guard lock(mutex_);
    revealed_.push_back(urls);
}

std::size_t RecordingWorkspace::openRequestCount() const {
    const std::lock_guard lock(mutex_);
    return openRequests_.size();
}

RecordingWorkspace::OpenRequest RecordingWorkspace::openRequest(std::size_t index) const {
    const std::lock_guard lock(mutex_);
    // Returns a copy, which stays valid while the list grows; an index out of range throws.
    return openRequests_.at(index);
}

void RecordingWorkspace::completeOpenRequest(std::size_t index, std::optional<Error> error) {
    OpenCompletion completion;
    {
        const std::lock_guard lock(mutex_);
        // The completion is copied under the lock and called after it is released, because it may
        // open another application, which takes the same mutex.
        completion = openRequests_.at(index).completion;
    }
    if (error) {
        completion(std::nullopt, std::move(error));
    } else {
        completion(RunningApplication{4242}, std::nullopt);
    }
}

std::vector<std::vector<FileURL>> RecordingWorkspace::revealedItems() const {
    const std::lock_guard lock(mutex_);
    return revealed_;
}

} // namespace kestrova::platform::headless

// The headless backend's process watcher: processes end when a test says so.
#pragma once

#include "platform/ProcessWatch.h"
#include "platform/RunLoop.h"

#include <map>
#include <memory>
#include <set>

namespace kestrova::platform::headless {

// Every identifier names a running process until `endProcess` or `forgetProcess` says otherwise.
// The blocks run through the main queue, so in the next pass of the virtual loop (`advance`).
class FakeProcessWatcher final : public ProcessWatcher {
public:
    explicit FakeProcessWatcher(MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    std::unique_ptr<ProcessEndWatch> watchProcessEnd(int processIdentifier, std::function<void()> ended) override;

    // The process ends now: its watches hear of it in the next pass.
    void endProcess(int processIdentifier);
    // No process has this identifier from now on (as if it had ended before anyone watched).
    void forgetProcess(int processIdentifier) { gone_.insert(processIdentifier); }

    // Watches made and not yet dropped, and which identifiers they were for.
    std::size_t liveWatchCount() const { return watches_.size(); }
    std::multiset<int> watchedProcesses() const;

private:
    class Watch;
    struct Pending {
        int processIdentifier;
        std::shared_ptr<std::function<void()>> ended;
    };
    void tell(const Pending& pending);

    MainQueue& mainQueue_;
    std::set<int> gone_;
    std::map<const Watch*, Pending> watches_;
};

} // namespace kestrova::platform::headless

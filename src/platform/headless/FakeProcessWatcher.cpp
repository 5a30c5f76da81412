/*
 * Simulates process ends for tests: watches are kept in a map under their own address, and an end
 * is told through the main queue. Map entry and queued block share one callback, so dropping the
 * watch empties it for both. Watches refer back to the watcher, which must outlive them.
 */
#include "platform/headless/FakeProcessWatcher.h"

namespace kestrova::platform::headless {

class FakeProcessWatcher::Watch final : public ProcessEndWatch {
public:
    explicit Watch(FakeProcessWatcher& watcher) : watcher_(watcher) {}
    ~Watch() override {
        // Dropped before it was told: the queued block finds nothing to call.
        const auto found = watcher_.watches_.find(this);
        if (found == watcher_.watches_.end()) return;
        *found->second.ended = nullptr;
        watcher_.watches_.erase(found);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    FakeProcessWatcher& watcher_;
};

std::unique_ptr<ProcessEndWatch> FakeProcessWatcher::watchProcessEnd(int processIdentifier,
                                                                     std::function<void()> ended) {
    auto watch = std::make_unique<Watch>(*this);
    const Pending pending{processIdentifier, std::make_shared<std::function<void()>>(std::move(ended))};
    watches_.emplace(watch.get(), pending);
    // A process already gone is told of at once, but still through the queue, so that the caller
    // holds the watch before the callback runs.
    if (gone_.contains(processIdentifier)) tell(pending);
    return watch;
}

void FakeProcessWatcher::endProcess(int processIdentifier) {
    gone_.insert(processIdentifier);
    for (const auto& [watch, pending] : watches_) {
        if (pending.processIdentifier == processIdentifier) tell(pending);
    }
}

void FakeProcessWatcher::tell(const Pending& pending) {
    // Captures the shared callback and not the watch, which may be gone by then. Ending a process
    // twice queues two blocks, and the second finds nothing to call.
    mainQueue_.async([ended = pending.ended] {
        // Taken out first: it runs once, and it may drop its own watch.
        auto block = std::move(*ended);
        *ended = nullptr;
        if (block) block();
    });
}

std::multiset<int> FakeProcessWatcher::watchedProcesses() const {
    std::multiset<int> identifiers;
    // A watch already told still counts until it is dropped, and two watches on process 7 give 7
    // twice.
    for (const auto& [watch, pending] : watches_) identifiers.insert(pending.processIdentifier);
    return identifiers;
}

} // namespace kestrova::platform::headless

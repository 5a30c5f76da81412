#pragma once

#include "platform/ProcessWatch.h"
#include "platform/RunLoop.h"

namespace kestrova::replay {

// The replay's process watcher: the process is looked for on the run loop every quarter of a
// second (platform::processHasEnded), so the replay follows --installer-pid as the program does,
// on its own clock. Nothing here needs GLib.
class PollingProcessWatcher final : public platform::ProcessWatcher {
public:
    PollingProcessWatcher(platform::RunLoop& runLoop, platform::MainQueue& mainQueue)
        : runLoop_(runLoop), mainQueue_(mainQueue) {}

    std::unique_ptr<platform::ProcessEndWatch> watchProcessEnd(int processIdentifier,
                                                               std::function<void()> ended) override;

    static constexpr platform::Seconds lookInterval = 0.25;

private:
    platform::RunLoop& runLoop_;
    platform::MainQueue& mainQueue_;
};

} // namespace kestrova::replay

// The end of another process, seen on GLib's main loop.
#pragma once

#include "platform/ProcessWatch.h"

namespace kestrova::platform::glib {

// Through a pidfd (Linux 5.3): the loop waits on the descriptor, which becomes readable when the
// process ends, so nothing runs while it waits, and the process's identifier cannot be taken by
// another process meanwhile. Where pidfd_open is refused (an older kernel, a sandbox that filters
// it), the process is looked for with kill(pid, 0), and its state in /proc, every quarter of a
// second, as often as the session directory is.
class ProcessEndWatcher final : public ProcessWatcher {
public:
    enum class Method { processDescriptor, looking };
    // `looking` is what the watcher falls back on; tests choose it to try that path.
    explicit ProcessEndWatcher(Method method = Method::processDescriptor) : method_(method) {}

    std::unique_ptr<ProcessEndWatch> watchProcessEnd(int processIdentifier, std::function<void()> ended) override;

    static constexpr unsigned lookIntervalMilliseconds = 250;

private:
    Method method_;
};

} // namespace kestrova::platform::glib

#pragma once

#include <functional>
#include <memory>

namespace kestrova::platform {

// A process that is not ours, watched for its end. Dropping the watch stops it: the block is
// then never called.
class ProcessEndWatch {
public:
    virtual ~ProcessEndWatch() = default;
};

// Watches other processes (an installer, say) for their end without waiting for them, since they
// are not our children.
//
// Threads and lifetimes: called on the main thread. The block runs once, on the main thread, in a
// later pass of the loop than the call: when the process has ended, or soon after the call when no
// process has that identifier now. The watch holds the block until then; a block that serves an
// object holds it weakly.
class ProcessWatcher {
public:
    virtual ~ProcessWatcher() = default;
    virtual std::unique_ptr<ProcessEndWatch> watchProcessEnd(int processIdentifier, std::function<void()> ended) = 0;
};

} // namespace kestrova::platform

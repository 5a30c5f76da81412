#pragma once

#include "platform/FileURL.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>

namespace kestrova::kit {

enum class ReadyWaitResult { ready, timedOut, presenterEnded };

// Waits until `presenter-ready` is in the directory, at most `timeoutSeconds`, and no longer than
// the presenter process runs when one is given. The directory is watched (inotify) when it can
// be, and looked at every 0.1 s as well: it may not exist yet (the presenter creates it), and a
// watch cannot be set on every file system. The presenter is followed through a pidfd, which
// turns readable when it has ended, reaped or not, and names that process even if its number
// is later taken by another. A marker written just before the presenter ended still counts.
// The line for standard error when the directory can never show the marker (it cannot be
// searched, or is not a directory).
std::variant<ReadyWaitResult, std::string> waitForPresenterReady(const platform::FileURL& directory,
                                                                  double timeoutSeconds,
                                                                  std::optional<pid_t> presenter);

} // namespace kestrova::kit

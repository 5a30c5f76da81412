#pragma once

#include "platform/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::replay {

// How the replay paces the presenter's clock and when it gives up.
struct ReplayOptions {
    // Virtual seconds per real second: 20 plays the presenter's 120 s long wait in 6 s.
    double timeScale = 1;
    // Virtual seconds after which the replay stops a presenter that has not exited.
    std::optional<platform::Seconds> stopAfter;
};

struct SplitCommandLine {
    ReplayOptions options;
    // The presenter's own words, the program's path first, in their order.
    std::vector<std::string_view> presenterWords;
};

// Takes the replay's own "--time-scale X" and "--stop-after S" pairs out of the command line and
// leaves every other word to the presenter. Words pair up as the presenter pairs them, so a
// replay option's name used as another option's value stays that value. A bad value gives the
// line to print on standard error.
std::variant<SplitCommandLine, std::string> splitReplayOptions(const std::vector<std::string_view>& words);

} // namespace kestrova::replay

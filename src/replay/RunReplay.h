#pragma once

#include "replay/RealTimePacer.h"

#include <ostream>
#include <string_view>
#include <vector>

namespace kestrova::replay {

// The replay's start-up: the presenter's own, on the replay's application. Bad presenter
// arguments end the process as they end the presenter (one line on standard error, status 2),
// and so does a bad replay option. Returns the replay's exit status.
int runReplay(const std::vector<std::string_view>& words, std::ostream& out, RealClock& realClock);

} // namespace kestrova::replay

#pragma once

#include "kit/KitCommand.h"

#include <ostream>

namespace kestrova::kit {

// Carries out the command: what it prints goes to `out`, error lines to `err`. The exit status.
int runKitCommand(const KitCommand& command, std::ostream& out, std::ostream& err);

// The whole run from the argument vector: a usage error is reported on `err` with status 2.
int runKit(const std::vector<std::string_view>& words, std::optional<std::string_view> environmentDirectory,
           std::ostream& out, std::ostream& err);

} // namespace kestrova::kit

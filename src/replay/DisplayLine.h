#pragma once

#include "platform/Date.h"

#include <string>
#include <string_view>

namespace kestrova::replay {

// The pieces of the replay's output lines. Every line is "<virtual seconds> <what> [<state>]",
// with the time to the millisecond, so two runs of the same scenario can be compared as text.

// "12.250": seconds since launch on the presenter's clock, three decimals.
std::string formatTime(platform::Seconds seconds);

// The text between double quotes with backslash, quote and control characters escaped (\n, \t,
// \r, else \xHH), so that a line never breaks and never hides a character. Other bytes,
// UTF-8 included, stay as they are.
std::string quotedText(std::string_view text);

// "indeterminate", or "determinate <value>/<maximum>" with numbers in their shortest form.
std::string barState(bool indeterminate, double value, double maximum);

// One output line, without its line break.
std::string displayLine(platform::Seconds at, std::string_view what, std::string_view state);

// The last line: "exit <status> at <seconds>".
std::string exitLine(int status, platform::Seconds at);

} // namespace kestrova::replay

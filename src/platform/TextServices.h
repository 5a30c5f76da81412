#pragma once

#include <string>
#include <string_view>

namespace kestrova::platform {

// Removes leading and trailing white space and line breaks: every character with the Unicode
// White_Space property (U+0020, U+00A0, U+3000, U+2028 and the rest) and the line breaks.
// Text that is not valid UTF-8 is trimmed of ASCII white space only.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// True when the two texts are canonically equivalent Unicode strings (equal after NFD), such as
// "é" written precomposed and as "e" with a combining accent.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

} // namespace kestrova::platform

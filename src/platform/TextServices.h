#pragma once

#include <string>
#include <string_view>

namespace kestrova::platform {

// Removes leading and trailing white space and line breaks: every character with the Unicode
// White_Space property (U+0020, U+00A0, U+3000, U+2028 and the rest) and the line breaks.
// Text that is not valid UTF-8 is trimmed of ASCII white space only.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// True when the text holds a character that shows: one that is not white space, a line break, a
// control character or a default-ignorable code point (U+200B ZERO WIDTH SPACE, U+FEFF, ...).
// A byte that is not part of valid UTF-8 shows, as U+FFFD. The text is read in place, up to the
// first character that shows.
bool containsVisibleCharacters(std::string_view text);

// The text as a label can show it and the accessibility bus can carry it: valid UTF-8 in which
// every byte that is not part of a valid sequence, and every control character other than tab and
// the line breaks (LF, VT, FF, CR, NEL), is replaced by U+FFFD REPLACEMENT CHARACTER.
std::string displayableText(std::string_view text);
// True when displayableText would give the text back unchanged. Reads it in place.
bool isDisplayableText(std::string_view text);

// True when the two texts are canonically equivalent Unicode strings (equal after NFD), such as
// "é" written precomposed and as "e" with a combining accent.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

} // namespace kestrova::platform

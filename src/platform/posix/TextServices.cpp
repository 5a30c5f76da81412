#include "platform/TextServices.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform {
namespace {

// Control characters (Unicode category Cc: C0, DEL and C1) that text keeps: tab and the line breaks.
bool isKeptControl(utf8proc_int32_t c) { return c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85; }

// The characters that count as white space or line breaks: the Unicode White_Space set, which
// covers the line and paragraph separators, plus NEL and the C0 breaks.
bool isWhitespaceOrNewline(utf8proc_int32_t c) {
    if (isKeptControl(c)) return true;
    const utf8proc_property_t* property = utf8proc_get_property(c);
    switch (property->category) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

bool isControl(utf8proc_int32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isReplacedInDisplay(utf8proc_int32_t c) { return isControl(c) && !isKeptControl(c); }

constexpr std::string_view replacementCharacter = "\uFFFD";

// The character at the offset and its length in bytes; a negative code point with length 1 where
// the byte there does not begin a valid sequence.
struct Step {
    utf8proc_int32_t codepoint;
    std::size_t length;
};

Step step(std::string_view text, std::size_t offset) {
    utf8proc_int32_t codepoint = -1;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset);
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - offset), &codepoint);
    if (length <= 0) return {-1, 1};
    return {codepoint, static_cast<std::size_t>(length)};
}

struct DecodedCharacter {
    utf8proc_int32_t codepoint;
    std::size_t begin;
    std::size_t end;
};

// Decodes the whole text, or nothing when it is not valid UTF-8.
std::optional<std::vector<DecodedCharacter>> decode(std::string_view text) {
    std::vector<DecodedCharacter> characters;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const Step next = step(text, offset);
        if (next.codepoint < 0) {
            return std::nullopt;
        }
        characters.push_back({next.codepoint, offset, offset + next.length});
        offset += next.length;
    }
    return characters;
}

std::string trimAsciiWhitespace(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> decomposed(std::string_view text) {
    utf8proc_uint8_t* result = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &result, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
    if (length < 0) {
        return std::nullopt;
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(result, &std::free);
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
}

} // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto characters = decode(text);
    if (!characters) {
        return trimAsciiWhitespace(text);
    }
    std::size_t first = 0;
    std::size_t last = characters->size();
    while (first < last && isWhitespaceOrNewline((*characters)[first].codepoint)) ++first;
    while (last > first && isWhitespaceOrNewline((*characters)[last - 1].codepoint)) --last;
    if (first == last) {
        return {};
    }
    const std::size_t begin = (*characters)[first].begin;
    const std::size_t end = (*characters)[last - 1].end;
    return std::string(text.substr(begin, end - begin));
}

bool containsVisibleCharacters(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const Step next = step(text, offset);
        if (next.codepoint < 0) return true;
        // ASCII needs no table: everything above the space shows, save DEL.
        if (next.codepoint < 0x80) {
            if (next.codepoint > 0x20 && next.codepoint != 0x7F) return true;
        } else if (!isWhitespaceOrNewline(next.codepoint) && !isControl(next.codepoint) &&
            !utf8proc_get_property(next.codepoint)->ignorable) {
            return true;
        }
        offset += next.length;
    }
    return false;
}

bool isDisplayableText(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const Step next = step(text, offset);
        if (next.codepoint < 0 || isReplacedInDisplay(next.codepoint)) return false;
        offset += next.length;
    }
    return true;
}

std::string displayableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const Step next = step(text, offset);
        if (next.codepoint < 0 || isReplacedInDisplay(next.codepoint)) {
            shown += replacementCharacter;
        } else {
            shown.append(text, offset, next.length);
        }
        offset += next.length;
    }
    return shown;
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const auto decomposedA = decomposed(a);
    const auto decomposedB = decomposed(b);
    // Invalid UTF-8 has no canonical form; only identical bytes are equal then.
    if (!decomposedA || !decomposedB) {
        return false;
    }
    return *decomposedA == *decomposedB;
}

} // namespace kestrova::platform

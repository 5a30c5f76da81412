/*
 * Sorts the command line into the replay's own options and the presenter's words. One pass moves
 * two words at a time over an option with its value and one word otherwise, and the first bad
 * value ends it with an error text.
 */
#include "replay/ReplayOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kestrova::replay {
namespace {

constexpr std::string_view timeScaleOption = "--time-scale";
constexpr std::string_view stopAfterOption = "--stop-after";

// A finite number above zero written in full, or nothing.
std::optional<double> positiveNumber(std::string_view word) {
    const std::string text(word);
    // strtod would skip leading white space; the whole word must be the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it, so an older error would reject a good
    // number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // "20x" fails because the end is not reached, and "inf" parses but is not finite.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

} // namespace

std::variant<SplitCommandLine, std::string> splitReplayOptions(const std::vector<std::string_view>& words) {
    SplitCommandLine split;
    if (!words.empty()) split.presenterWords.push_back(words.front());
    for (std::size_t i = 1; i < words.size();) {
        const std::string_view word = words[i];
        // An option's name as the last word has no value, so it goes to the presenter, even when
        // it is "--stop-after".
        if (!word.starts_with("--") || i + 1 >= words.size()) {
            split.presenterWords.push_back(word);
            i += 1;
            continue;
        }
        const std::string_view value = words[i + 1];
        if (word == timeScaleOption || word == stopAfterOption) {
            const auto number = positiveNumber(value);
            if (!number) return "Invalid " + std::string(word) + " value: " + std::string(value) + "\n";
            if (word == timeScaleOption) {
                // A repeated option overwrites the earlier value.
                split.options.timeScale = *number;
            } else {
                split.options.stopAfter = *number;
            }
        } else {
            split.presenterWords.push_back(word);
            // In "--x --time-scale 20" the middle word goes along as the value of "--x", and "20"
            // follows alone.
            split.presenterWords.push_back(value);
        }
        i += 2;
    }
    return split;
}

} // namespace kestrova::replay

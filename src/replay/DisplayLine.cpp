/*
 * Builds the text of the replay's output lines, with no state kept between calls. Both line
 * builders take their time text from formatTime. The texts of quotedText and barState are made to
 * be passed on to displayLine as its state.
 */
#include "replay/DisplayLine.h"

#include <cstdio>

namespace kestrova::replay {

std::string formatTime(platform::Seconds seconds) {
    char buffer[32];
    // Values a hair below zero from floating-point steps would print as "-0.000".
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds < 0 && seconds > -0.0005 ? 0.0 : seconds);
    return buffer;
}

std::string quotedText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char character : text) {
        // Where char is signed, a UTF-8 byte such as 0xe5 is negative; compared as it is, it would
        // fall below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(character);
        switch (character) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char escape[8];
                // An escape byte, 0x1b, becomes \x1b: four characters and the terminator, which
                // fit the eight bytes.
                std::snprintf(escape, sizeof escape, "\\x%02x", byte);
                out += escape;
            } else {
                out += character;
            }
        }
    }
    out += '"';
    return out;
}

std::string barState(bool indeterminate, double value, double maximum) {
    if (indeterminate) return "indeterminate";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "determinate %g/%g", value, maximum);
    return buffer;
}

std::string displayLine(platform::Seconds at, std::string_view what, std::string_view state) {
    std::string line = formatTime(at);
    line += ' ';
    line += what;
    // An empty state adds no space, so the line ends right after its name.
    if (!state.empty()) {
        line += ' ';
        line += state;
    }
    return line;
}

std::string exitLine(int status, platform::Seconds at) {
    return "exit " + std::to_string(status) + " at " + formatTime(at);
}

} // namespace kestrova::replay

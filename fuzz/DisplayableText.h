// What every label text must be, checked byte by byte without the code that makes it so.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace kestrova::fuzz {

inline void require(bool condition) {
    if (!condition) std::abort();
}

inline bool isValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Valid UTF-8, and no control character but tab and the line breaks (LF, VT, FF, CR, NEL).
// In valid UTF-8 every byte below 0x80 is a character of its own and C1 controls are C2 80..9F.
inline void requireDisplayable(const std::string& text) {
    require(isValidUtf8(text));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool keptControl = byte >= 0x09 && byte <= 0x0D;
        require(!(byte < 0x20 && !keptControl) && byte != 0x7F);
        if (byte == 0xC2) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            require(next < 0x80 || next > 0x9F || next == 0x85);
        }
    }
}

} // namespace kestrova::fuzz

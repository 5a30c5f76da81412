#include "session/FailureMessage.h"

#include "platform/TextServices.h"

#include <cstdint>
#include <vector>

namespace kestrova::session {
namespace {

// Reads a report as JSON text (RFC 8259): its grammar and its UTF-8 must hold from end to end, but
// only the top-level object's "message" is taken as a value. What the other members hold beyond
// the grammar (a number outside a double's range, an escaped lone surrogate) then cannot cost the
// user the message, as it does with a parser that makes a value of every member.
//
// It keeps no more than the containers open around the current position, one bit each (nesting
// is bounded by the report's size limit), and the message decoded.
class ReportReader {
public:
    explicit ReportReader(std::string_view text) : text_(text) {}

    // The top-level object's last "message" member when the text is JSON whose top-level value is
    // an object and that member a string of well-formed Unicode; nothing otherwise.
    std::optional<std::string> message() {
        if (!read()) return std::nullopt;
        return std::move(message_);
    }

private:
    enum class Next { firstMember, member, firstElement, element, separator };

    bool read() {
        // A UTF-8 byte order mark before the text is allowed: some writers put one there.
        if (text_.starts_with("\xEF\xBB\xBF")) position_ = 3;
        skipWhiteSpace();
        if (!take('{')) return false;
        std::vector<bool> objects{true}; // the containers open, innermost last: true for an object
        Next next = Next::firstMember;
        bool messageNext = false;
        while (!objects.empty()) {
            skipWhiteSpace();
            switch (next) {
            case Next::firstMember:
                if (take('}')) {
                    objects.pop_back();
                    next = Next::separator;
                    break;
                }
                [[fallthrough]];
            case Next::member: {
                // Only a short name can be "message", however it is escaped.
                const bool topLevel = objects.size() == 1;
                std::string name;
                bool wellFormed = true;
                if (!string(topLevel ? &name : nullptr, 6 * 7 + 2, wellFormed)) return false;
                skipWhiteSpace();
                if (!take(':')) return false;
                messageNext = topLevel && wellFormed && name == "message";
                next = Next::element;
                break;
            }
            case Next::firstElement:
                if (take(']')) {
                    objects.pop_back();
                    next = Next::separator;
                    break;
                }
                [[fallthrough]];
            case Next::element:
                if (messageNext) message_.reset(); // the last member of the name counts, whatever it holds
                if (take('{')) {
                    objects.push_back(true);
                    next = Next::firstMember;
                } else if (take('[')) {
                    objects.push_back(false);
                    next = Next::firstElement;
                } else {
                    if (!scalar(messageNext)) return false;
                    next = Next::separator;
                }
                messageNext = false;
                break;
            case Next::separator:
                if (take(',')) {
                    next = objects.back() ? Next::member : Next::element;
                } else if (take(objects.back() ? '}' : ']')) {
                    objects.pop_back();
                } else {
                    return false;
                }
                break;
            }
        }
        skipWhiteSpace();
        return position_ == text_.size();
    }

    bool scalar(bool isMessage) {
        if (position_ < text_.size() && text_[position_] == '"') {
            std::string decoded;
            bool wellFormed = true;
            if (!string(isMessage ? &decoded : nullptr, text_.size(), wellFormed)) return false;
            if (isMessage && wellFormed) message_ = std::move(decoded);
            return true;
        }
        return takeWord("true") || takeWord("false") || takeWord("null") || number();
    }

    // Moves past the string token at the position. With `decoded`, a token of at most `longest`
    // bytes is decoded into it: checked first, so that it is given room once. An escaped surrogate
    // without its other half is allowed by the grammar but is no character: `wellFormed` turns
    // false.
    bool string(std::string* decoded, std::size_t longest, bool& wellFormed) {
        const std::size_t start = position_;
        if (!stringToken(nullptr, wellFormed)) return false;
        if (decoded && wellFormed && position_ - start <= longest) {
            const std::size_t end = position_;
            decoded->reserve(end - start);
            position_ = start;
            stringToken(decoded, wellFormed);
            position_ = end;
        }
        return true;
    }

    bool stringToken(std::string* decoded, bool& wellFormed) {
        if (!take('"')) return false;
        for (;;) {
            // Plain bytes go over in runs.
            const std::size_t run = position_;
            while (position_ < text_.size()) {
                const auto byte = static_cast<unsigned char>(text_[position_]);
                if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
                ++position_;
            }
            if (decoded) decoded->append(text_, run, position_ - run);
            if (position_ == text_.size()) return false;
            const auto byte = static_cast<unsigned char>(text_[position_]);
            if (byte == '"') {
                ++position_;
                return true;
            }
            if (byte < 0x20) return false;
            if (byte >= 0x80) {
                const std::size_t length = utf8SequenceLength();
                if (length == 0) return false;
                if (decoded) decoded->append(text_, position_, length);
                position_ += length;
                continue;
            }
            if (!escape(decoded, wellFormed)) return false;
        }
    }

    bool escape(std::string* decoded, bool& wellFormed) {
        ++position_; // the backslash
        if (position_ == text_.size()) return false;
        const char code = text_[position_++];
        char plain = 0;
        switch (code) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return false;
        }
        if (code != 'u') {
            if (decoded) decoded->push_back(plain);
            return true;
        }
        std::uint32_t unit = 0;
        if (!hexUnit(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            wellFormed = false;
            return true;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!text_.substr(position_).starts_with("\\u")) {
                wellFormed = false;
                return true;
            }
            position_ += 2;
            if (!hexUnit(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) {
                wellFormed = false;
                return true;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(decoded, unit);
        return true;
    }

    bool hexUnit(std::uint32_t& unit) {
        if (text_.size() - position_ < 4) return false;
        for (int digit = 0; digit < 4; ++digit) {
            const char c = text_[position_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') unit |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void appendUtf8(std::string* decoded, std::uint32_t character) {
        if (!decoded) return;
        const auto byte = [&](std::uint32_t value) { decoded->push_back(static_cast<char>(value)); };
        if (character < 0x80) {
            byte(character);
        } else if (character < 0x800) {
            byte(0xC0 | (character >> 6));
            byte(0x80 | (character & 0x3F));
        } else if (character < 0x10000) {
            byte(0xE0 | (character >> 12));
            byte(0x80 | ((character >> 6) & 0x3F));
            byte(0x80 | (character & 0x3F));
        } else {
            byte(0xF0 | (character >> 18));
            byte(0x80 | ((character >> 12) & 0x3F));
            byte(0x80 | ((character >> 6) & 0x3F));
            byte(0x80 | (character & 0x3F));
        }
    }

    // The length of the well-formed UTF-8 sequence at the position (shortest form, no surrogates,
    // at most U+10FFFF), or 0.
    std::size_t utf8SequenceLength() const {
        const auto at = [&](std::size_t offset) {
            return position_ + offset < text_.size() ? static_cast<unsigned char>(text_[position_ + offset]) : 0u;
        };
        const unsigned lead = at(0);
        std::size_t length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return 0;
        }
        if (at(1) < low || at(1) > high) return 0;
        for (std::size_t offset = 2; offset < length; ++offset) {
            if (at(offset) < 0x80 || at(offset) > 0xBF) return 0;
        }
        return length;
    }

    // A number by the grammar alone: its size is not looked at.
    bool number() {
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }

    bool digits() {
        const std::size_t start = position_;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
        return position_ > start;
    }

    bool takeWord(std::string_view word) {
        if (!text_.substr(position_).starts_with(word)) return false;
        position_ += word.size();
        return true;
    }

    bool take(char character) {
        if (position_ == text_.size() || text_[position_] != character) return false;
        ++position_;
        return true;
    }

    void skipWhiteSpace() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++position_;
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::optional<std::string> message_;
};

} // namespace

std::string failureMessageFromReport(const std::optional<std::string>& reportBytes) {
    const std::string fallback(fallbackFailureMessage);
    if (!reportBytes) return fallback;

    // A report that is not JSON text, not an object at its top level, or whose "message" is not a
    // string gives the fallback.
    std::optional<std::string> message = ReportReader(*reportBytes).message();
    if (!message) return fallback;

    // The test stops at the first character that shows: a 1 MiB message costs no walk to its end.
    if (!platform::containsVisibleCharacters(*message)) return fallback;
    return std::move(*message);
}

} // namespace kestrova::session

// Any bytes as the failure report: the detail label always gets a non-empty, displayable text,
// and a usable message reaches it whole, with only its control characters replaced.
#include "DisplayableText.h"
#include "platform/TextServices.h"
#include "platform/view/TextField.h"
#include "session/FailureMessage.h"

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kestrova::fuzz::require;
using kestrova::fuzz::requireDisplayable;

std::vector<utf8proc_int32_t> codepoints(const std::string& text) {
    std::vector<utf8proc_int32_t> result;
    for (std::size_t offset = 0; offset < text.size();) {
        utf8proc_int32_t codepoint = 0;
        const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                                             static_cast<utf8proc_ssize_t>(text.size() - offset), &codepoint);
        require(length > 0);
        result.push_back(codepoint);
        offset += static_cast<std::size_t>(length);
    }
    return result;
}

bool isReplacedControl(utf8proc_int32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    return control && !(c >= 0x09 && c <= 0x0D) && c != 0x85;
}

// What the failure display does with the message: the detail label shows it.
std::string shownInTheDetail(const std::string& message) {
    const auto label = kestrova::platform::TextField::labelWithString("正在准备安装，请稍候…");
    label->setStringValue(message);
    return label->stringValue();
}

} // namespace

// The first byte picks the mode: raw report bytes, or a message wrapped in a well-formed report
// (so the fuzzer reaches the usable-message path often and its exactness can be checked).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string fallback(kestrova::session::fallbackFailureMessage);

    if (data[0] % 2 == 0) {
        const std::string message = kestrova::session::failureMessageFromReport(rest);
        require(!message.empty());
        require(message == fallback || !kestrova::platform::trimmingWhitespaceAndNewlines(message).empty());
        requireDisplayable(shownInTheDetail(message));
        return 0;
    }
    if (!kestrova::fuzz::isValidUtf8(rest)) return 0;
    const std::string report = nlohmann::json{{"code", 1}, {"message", rest}}.dump();
    const std::string message = kestrova::session::failureMessageFromReport(report);
    // A usable message comes back as stored; a blank one never does; one with a letter or a digit always does.
    require(message == rest || message == fallback);
    if (kestrova::platform::trimmingWhitespaceAndNewlines(rest).empty()) require(message == fallback);
    for (const char c : rest) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) require(message == rest);
    }

    const std::string shown = shownInTheDetail(message);
    requireDisplayable(shown);
    // Whole: character for character, with each control that is not kept as U+FFFD.
    const auto given = codepoints(message);
    const auto got = codepoints(shown);
    require(given.size() == got.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        require(got[i] == (isReplacedControl(given[i]) ? 0xFFFD : given[i]));
    }
    return 0;
}

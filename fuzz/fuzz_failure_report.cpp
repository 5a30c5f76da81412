// Any bytes as the failure report: always a non-empty text, and a usable message exactly as stored.
#include "platform/TextServices.h"
#include "session/FailureMessage.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace

// The first byte picks the mode: raw report bytes, or a message wrapped in a well-formed report
// (so the fuzzer reaches the usable-message path often and its exactness can be checked).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string fallback(kestrova::session::fallbackFailureMessage);

    if (data[0] % 2 == 0) {
        const std::string shown = kestrova::session::failureMessageFromReport(rest);
        require(!shown.empty());
        require(shown == fallback || !kestrova::platform::trimmingWhitespaceAndNewlines(shown).empty());
        return 0;
    }
    if (!isValidUtf8(rest)) return 0;
    const std::string report = nlohmann::json{{"code", 1}, {"message", rest}}.dump();
    const std::string shown = kestrova::session::failureMessageFromReport(report);
    const bool usable = !kestrova::platform::trimmingWhitespaceAndNewlines(rest).empty();
    require(shown == (usable ? rest : fallback));
    return 0;
}

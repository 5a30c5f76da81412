#include "session/FailureMessage.h"

#include "platform/TextServices.h"

#include <nlohmann/json.hpp>

namespace kestrova::session {

std::string failureMessageFromReport(const std::optional<std::string>& reportBytes) {
    const std::string fallback(fallbackFailureMessage);
    if (!reportBytes) return fallback;

    // The parser follows RFC 8259 and rejects invalid UTF-8. Its depth is bounded by the report's
    // size limit, and a rejected report gives the fallback, never an exception out of here.
    nlohmann::json report = nlohmann::json::parse(*reportBytes, nullptr, /*allow_exceptions=*/false);
    if (report.is_discarded() || !report.is_object()) return fallback;

    const auto message = report.find("message");
    if (message == report.end() || !message->is_string()) return fallback;

    // The test reads the text in place and stops at the first character that shows: a 1 MiB
    // message costs neither a copy nor a walk to its end.
    auto& text = message->get_ref<std::string&>();
    if (!platform::containsVisibleCharacters(text)) return fallback;
    return std::move(text);
}

} // namespace kestrova::session

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::session {

// Shown when the failure report has no usable message.
inline constexpr std::string_view fallbackFailureMessage = "安装未能完成，请重新打开 kestrova 后重试。";

// A report larger than this is not read: reading it on the main thread would stall the window.
inline constexpr std::size_t maximumFailureReportSize = 1024 * 1024;

// The message to show for the bytes of a failure report, or the fallback when there are no
// bytes, they are not a JSON object, or its "message" is not a string with a character that
// shows (white space, line breaks, control characters and invisible format characters alone do
// not count; see containsVisibleCharacters). What the other members hold is not looked at beyond
// the JSON grammar: a number too large for a double there keeps the message. A usable message comes back exactly as stored; the
// label it is shown in turns control characters other than tab and line breaks into U+FFFD.
std::string failureMessageFromReport(const std::optional<std::string>& reportBytes);

} // namespace kestrova::session

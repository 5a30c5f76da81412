#pragma once

#include <string>
#include <string_view>

namespace kestrova::ui {

// "完成后将自动重新打开  ·  S → T" when both versions are known and differ (canonically
// equivalent texts count as the same), else "完成后将自动重新打开". Versions are never ordered.
std::string footerText(std::string_view sourceVersion, std::string_view targetVersion);

} // namespace kestrova::ui

#pragma once

#include "platform/view/TextField.h"
#include "platform/view/TextSample.h"

#include <string_view>
#include <vector>

namespace kestrova::ui {

// The fonts of the window's labels.
inline constexpr platform::Font titleFont{17, platform::FontWeight::semibold};
inline constexpr platform::Font detailFont{13, platform::FontWeight::regular};
inline constexpr platform::Font footerFont{11.5, platform::FontWeight::regular};

// The texts the window starts with, each with its font, and the titles of its buttons, for a
// backend that prepares fonts while it starts.
std::vector<platform::TextSample> windowTextSamples(std::string_view sourceVersion, std::string_view targetVersion);

} // namespace kestrova::ui

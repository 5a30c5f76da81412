#pragma once

#include "platform/view/TextField.h"

#include <optional>
#include <string>

namespace kestrova::platform {

// A text a window will show and the font it is shown in: a backend may prepare the fonts before
// the window is built. Without a font it is a push button's title, in the backend's button font.
struct TextSample {
    std::string text;
    std::optional<Font> font;
};

} // namespace kestrova::platform

#pragma once

#include <string_view>

namespace kestrova::platform {

// An image held as encoded bytes (SVG or PNG) that the backend decodes when it draws it.
struct Image {
    std::string_view encodedData;
};

} // namespace kestrova::platform

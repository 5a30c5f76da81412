#pragma once

#include <string_view>
#include <vector>

namespace kestrova::platform {

// A bitmap of an image at one size: PNG bytes, square, `pixels` wide.
struct ImageRepresentation {
    int pixels = 0;
    std::string_view pngData;
};

// An image as its encoded source (SVG or PNG) and, where they were made ahead of time, bitmaps
// at fixed sizes that a backend can draw without decoding the source.
struct Image {
    std::string_view encodedData;
    std::vector<ImageRepresentation> representations;
};

} // namespace kestrova::platform

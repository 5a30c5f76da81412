#pragma once

#include <string_view>

namespace kestrova::app {

// The program's own icon, an SVG compiled into the program.
std::string_view applicationIconSVG();

} // namespace kestrova::app

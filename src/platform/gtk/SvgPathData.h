// SVG path data ("M128 50 A78 78 0 0 1 206 128 Z") turned into a cairo path.
// [X] every path command, absolute and relative: M L H V C S Q T A Z, with implicit repeats
// [X] numbers in all SVG spellings: signs, exponents, ".5.5", no separators
// [X] elliptical arcs with rotation and the large-arc and sweep flags
// [ ] error recovery: a malformed path is rejected as a whole, where SVG draws up to the error
#pragma once

#include <cairo.h>

#include <string_view>

namespace kestrova::platform::gtk {

// Appends the path to the context's current path. False when the data is malformed; the
// context's path is then left incomplete and should be discarded.
bool appendSvgPath(cairo_t* cr, std::string_view data);

} // namespace kestrova::platform::gtk

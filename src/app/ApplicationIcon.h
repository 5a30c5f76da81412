#pragma once

#include "platform/view/Image.h"

namespace kestrova::app {

// The program's own icon, compiled into the program: its SVG source and bitmaps of it made at
// build time, so that showing it needs no SVG library at run time.
platform::Image applicationIcon();

} // namespace kestrova::app

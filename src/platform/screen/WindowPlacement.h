// Where a window of fixed size goes on the screen, and how large its text may grow there: the text
// scale limited to what lets the whole window fit the work area; centring on the work area of one
// head, also where the X server knows its heads only by Xinerama and GDK sees them as one monitor;
// a window that grows or shrinks keeps its centre, moved back inside the work area if need be.
#pragma once

#include "platform/view/Geometry.h"

#include <vector>

namespace kestrova::platform::screen {

// A rectangle of the screen in pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The text scale at which a window of `content` points is drawn inside `area`: the desktop's,
// lowered as far as the whole window needs to fit. Never lower than 1 (or the desktop's own scale
// where that is lower): a window that does not fit at the standard size was not made too large by
// the desktop's text size.
double fittedTextScale(double desktopScale, Size content, const ScreenArea& area);

// The work area of the head that holds `point` (else of the nearest head): the head within the
// desktop's work area, or the whole head where the work area leaves nothing of it or is unknown
// (empty). For heads that only Xinerama reports, which GDK takes for one monitor. An empty area
// where there are no heads.
ScreenArea headWorkArea(const std::vector<ScreenArea>& heads, const ScreenArea& desktopWorkArea, ScreenPoint point);

// The top-left corner of a width × height window centred on `area`.
ScreenPoint centredIn(const ScreenArea& area, int width, int height);

// The top-left corner of a width × height window whose centre stays at `centre`, moved the least
// to lie inside `area`; a window larger than the area starts at its top-left corner.
ScreenPoint keptInside(const ScreenArea& area, ScreenPoint centre, int width, int height);

} // namespace kestrova::platform::screen

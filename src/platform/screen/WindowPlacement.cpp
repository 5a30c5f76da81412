/*
 * Works out a window's text scale, head and position. headWorkArea gives the usable part of the
 * head at or nearest a point; centredIn and keptInside place a window within an area, both through
 * keptWithin, one axis at a time.
 */
#include "platform/screen/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::platform::screen {
namespace {

// The far edges are excluded, so a point on the seam of two adjoining heads belongs to one only.
bool holds(const ScreenArea& area, ScreenPoint point) {
    return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y && point.y < area.y + area.height;
}

long long squaredDistance(const ScreenArea& area, ScreenPoint point) {
    // Measured to the last pixel inside: with x 0 and width 100, point 100 is 1 away.
    const long long dx = point.x < area.x ? area.x - point.x : std::max(0, point.x - (area.x + area.width - 1));
    const long long dy = point.y < area.y ? area.y - point.y : std::max(0, point.y - (area.y + area.height - 1));
    return dx * dx + dy * dy;
}

ScreenArea intersection(const ScreenArea& a, const ScreenArea& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// The start of a span of `length` kept within [start, start + room), as near `wanted` as it can be.
int keptWithin(int wanted, int length, int start, int room) {
    // A span too long for the room shows its start; clamp also needs bounds in ascending order.
    if (length >= room) return start;
    return std::clamp(wanted, start, start + room - length);
}

} // namespace

// The result never exceeds the desktop scale, and fitting lowers it no further than 1. Content of
// 800 by 400 in 1600 by 1200 turns a desktop scale of 4 into 2; in an area 400 wide it gets 1 and
// overflows.
double fittedTextScale(double desktopScale, Size content, const ScreenArea& area) {
    if (content.width <= 0 || content.height <= 0 || area.width <= 0 || area.height <= 0) return desktopScale;
    // The largest scale whose rounded pixel size still fits: a scale that lands on the area's
    // side exactly may round half a pixel over it.
    double fits = std::min(area.width / content.width, area.height / content.height);
    while (fits > 0 && (std::lround(content.width * fits) > area.width || std::lround(content.height * fits) > area.height)) {
        fits = std::nextafter(fits, 0.0);
    }
    return std::min(desktopScale, std::max(fits, std::min(desktopScale, 1.0)));
}

ScreenArea headWorkArea(const std::vector<ScreenArea>& heads, const ScreenArea& desktopWorkArea, ScreenPoint point) {
    const ScreenArea* chosen = nullptr;
    long long nearest = std::numeric_limits<long long>::max();
    for (const ScreenArea& head : heads) {
        if (head.width <= 0 || head.height <= 0) continue;
        if (holds(head, point)) {
            chosen = &head;
            break;
        }
        // On a tie the earlier head stays.
        if (const long long distance = squaredDistance(head, point); distance < nearest) {
            nearest = distance;
            chosen = &head;
        }
    }
    if (!chosen) return {};
    const ScreenArea onHead = intersection(*chosen, desktopWorkArea);
    // Where the work area misses this head, the whole head serves.
    return onHead.width > 0 ? onHead : *chosen;
}

ScreenPoint centredIn(const ScreenArea& area, int width, int height) {
    return {keptWithin(area.x + (area.width - width) / 2, width, area.x, area.width),
            keptWithin(area.y + (area.height - height) / 2, height, area.y, area.height)};
}

// Between 0 and 1000, a centre of 950 and a width of 200 start at 800, not 850.
ScreenPoint keptInside(const ScreenArea& area, ScreenPoint centre, int width, int height) {
    return {keptWithin(centre.x - width / 2, width, area.x, area.width),
            keptWithin(centre.y - height / 2, height, area.y, area.height)};
}

} // namespace kestrova::platform::screen

// Where the window goes on the screen and how large its text may grow there.
#include "platform/screen/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova::platform::gtk {
namespace {

// The window's content size at scale 1. The ratios 1280.0 / 430 and 600.0 / 260 and the pixel
// sizes in the cases below are worked out from it and have to change with it.
constexpr Size presenterContent{430, 260};

// The result is the smallest of the desktop's scale, area width over 430 and area height over 260,
// but the area never pushes it below 1. On 1280x800 with a desktop scale of 4 the ratios are about
// 2.98 and 3.08, so the width decides; on 2560x600 they are about 5.95 and 2.31, so the height
// does. A desktop scale that is already below 1 passes unchanged.
TEST(WindowPlacement, TheTextScaleGrowsOnlyAsFarAsTheWindowFitsItsWorkArea) {
    struct Case {
        const char* name;
        double desktopScale;
        screen::ScreenArea area;
        double scale;
    };
    const Case cases[] = {
        {"room enough", 1.5, {0, 0, 1280, 800}, 1.5},
        {"384 dpi on 1280x800: the width limits", 4, {0, 0, 1280, 800}, 1280.0 / 430},
        {"288 dpi on 1024x768", 3, {0, 0, 1024, 768}, 1024.0 / 430},
        {"a wide, low work area: the height limits", 4, {0, 30, 2560, 600}, 600.0 / 260},
        {"exactly the area", 2, {0, 0, 860, 520}, 2},
        {"a screen smaller than the standard window keeps the standard size", 2, {0, 0, 320, 240}, 1},
        {"text smaller than standard stays as the desktop asks", 0.75, {0, 0, 320, 240}, 0.75},
        {"no work area known", 2, {0, 0, 0, 0}, 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const double scale = screen::fittedTextScale(item.desktopScale, presenterContent, item.area);
        EXPECT_NEAR(scale, item.scale, 1e-9);
        // Rows whose area is smaller than the standard size, or empty, are left out: at scale 1 a
        // 430x260 window cannot lie inside 320x240.
        if (item.area.width >= presenterContent.width && item.area.height >= presenterContent.height) {
            // The window's pixel size, as it is rounded, lies inside the area.
            EXPECT_LE(std::lround(presenterContent.width * scale), item.area.width);
            EXPECT_LE(std::lround(presenterContent.height * scale), item.area.height);
        }
    }
}

// The answer is the overlap of the chosen head with the work area: {800, 0, 800, 600} and {0, 24,
// 1600, 576} share {800, 24, 800, 576}. If they share nothing, the whole head is used.
TEST(WindowPlacement, TheWorkAreaIsThatOfTheHeadHoldingThePoint) {
    const std::vector<screen::ScreenArea> twoHeads{{0, 0, 800, 600}, {800, 0, 800, 600}};
    const screen::ScreenArea wholeScreen{0, 0, 1600, 600};
    struct Case {
        const char* name;
        std::vector<screen::ScreenArea> heads;
        screen::ScreenArea workArea;
        screen::ScreenPoint point;
        screen::ScreenArea area;
    };
    // In the row with heads of different sizes, the point (1500, 900) is inside the combined
    // screen but on neither head. It is about 220 pixels right of the first head and about 132
    // below the second, so the second one is chosen. With no heads the result is an empty area,
    // even though a work area is given.
    const Case cases[] = {
        {"the point on the right head", twoHeads, wholeScreen, {1000, 300}, {800, 0, 800, 600}},
        {"on the left one", twoHeads, wholeScreen, {10, 10}, {0, 0, 800, 600}},
        {"a panel's strut stays out", twoHeads, {0, 24, 1600, 576}, {1000, 300}, {800, 24, 800, 576}},
        {"no work area known: the whole head", twoHeads, {}, {1000, 300}, {800, 0, 800, 600}},
        {"a work area beside the head: the whole head", twoHeads, {0, 0, 800, 600}, {1000, 300}, {800, 0, 800, 600}},
        {"the point off every head: the nearest", twoHeads, wholeScreen, {2000, 900}, {800, 0, 800, 600}},
        {"heads of different sizes, the point below the smaller one", {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}},
         {0, 0, 2304, 1024}, {1500, 900}, {1280, 0, 1024, 768}},
        {"no heads", {}, wholeScreen, {10, 10}, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(screen::headWorkArea(item.heads, item.workArea, item.point), item.area);
    }
}

// Centring adds half of the free space to the area's own origin: 800 + (800 - 430) / 2 is 985 and
// 24 + (576 - 260) / 2 is 182. In 320x240 the free space is negative, and the origin stays at the
// area's corner.
TEST(WindowPlacement, AWindowIsCentredOrKeepsItsCentreInsideTheArea) {
    const screen::ScreenArea screen{0, 0, 1280, 800};
    EXPECT_EQ(screen::centredIn(screen, 430, 260), (screen::ScreenPoint{425, 270}));
    EXPECT_EQ(screen::centredIn(screen::ScreenArea{800, 24, 800, 576}, 430, 260), (screen::ScreenPoint{985, 182}));
    EXPECT_EQ(screen::centredIn(screen::ScreenArea{0, 0, 320, 240}, 430, 260), (screen::ScreenPoint{0, 0})) << "larger than the area";

    struct Case {
        const char* name;
        screen::ScreenPoint centre;
        int width;
        int height;
        screen::ScreenPoint origin;
    };
    // The origin is the centre less half the size, then moved inside the area. For a width of 645,
    // 640 - 322.5 is 317.5 and becomes 318. Around x 1200 the window would pass the right edge, so
    // it starts at 1280 - 645 = 635. When the window is larger than the screen, the top-left
    // corner wins over the right and bottom edges.
    const Case cases[] = {
        {"grown about its centre", {640, 400}, 645, 390, {318, 205}},
        {"shrunk about its centre", {640, 400}, 430, 260, {425, 270}},
        {"grown near the right edge: moved back in", {1200, 400}, 645, 390, {635, 205}},
        {"grown near the top-left corner", {100, 50}, 860, 520, {0, 0}},
        {"larger than the screen", {640, 400}, 1720, 1040, {0, 0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(screen::keptInside(screen, item.centre, item.width, item.height), item.origin);
    }
}

} // namespace
} // namespace kestrova::platform::gtk

// The desktop's text scale, and the layout it gives: the model's points at that many pixels.
#include "platform/layout/LayoutTranslation.h"
#include "platform/gtk/look/TextScale.h"
#include "platform/view/LayoutConstraint.h"
#include "platform/view/ImageView.h"
#include "platform/view/StackView.h"
#include "platform/view/TextField.h"
#include "platform/view/VisualEffectView.h"

#include <gtest/gtest.h>

namespace kestrova::platform::gtk {
namespace {

// Each expected scale is the resolution divided by 96, so 144 gives 1.5, and the last rows show
// the limits 0.5 and 4. A resolution of 10 would give about 0.104 and is raised to 0.5, while 1000
// would give about 10.4 and is lowered to 4. Zero and -1 give 1 instead of falling to the lower
// limit.
TEST(TextScale, IsTheFontResolutionOverNinetySixDotsPerInch) {
    struct Case {
        double dotsPerInch;
        double scale;
    };
    const Case cases[] = {
        {96, 1},   {144, 1.5}, {120, 1.25}, {192, 2},
        {-1, 1},   // GTK's "unset"
        {0, 1},    {1000, 4},  {10, 0.5},   // held within what keeps the window usable
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.dotsPerInch);
        EXPECT_DOUBLE_EQ(textScaleForResolution(item.dotsPerInch), item.scale);
    }
}

TEST(TextScale, MultipliesEveryConstantBeforeRoundingToPixels) {
    auto container = VisualEffectView::make(Rect{{0, 0}, {430, 260}});
    auto icon = ImageView::make();
    auto title = TextField::labelWithString("title");
    auto detail = TextField::labelWithString("detail");
    auto column = StackView::stackViewWithViews({icon, title, detail});
    column->setSpacing(10);
    // This replaces the column's spacing of 10 for the gap after the icon only, so the spacings in
    // front of the three views are 0, 13 and 10.
    column->setCustomSpacing(13, *icon);
    container->addSubview(column);
    LayoutConstraint::activateConstraints({
        icon->widthAnchor().constraintEqualToConstant(64),
        icon->heightAnchor().constraintEqualToConstant(64),
        detail->widthAnchor().constraintLessThanOrEqualToConstant(340),
        column->centerXAnchor().constraintEqualToAnchor(container->centerXAnchor()),
        column->centerYAnchor().constraintEqualToAnchor(container->centerYAnchor(), 5),
        column->leadingAnchor().constraintGreaterThanOrEqualToAnchor(container->leadingAnchor(), 28),
        column->trailingAnchor().constraintLessThanOrEqualToAnchor(container->trailingAnchor(), -28),
    });

    EXPECT_EQ(layout::sizeRequestOf(*icon, 1), (layout::SizeRequest{64, 64, std::nullopt}));
    EXPECT_EQ(layout::sizeRequestOf(*icon, 1.5), (layout::SizeRequest{96, 96, std::nullopt}));
    // The label has no fixed width or height, only an upper bound, which fills the third member:
    // 340 times 1.5 is 510.
    EXPECT_EQ(layout::sizeRequestOf(*detail, 1.5), (layout::SizeRequest{std::nullopt, std::nullopt, 510}));
    EXPECT_EQ(layout::leadingSpacings(*column, 1), (std::vector<int>{0, 13, 10}));
    EXPECT_EQ(layout::leadingSpacings(*column, 1.5), (std::vector<int>{0, 20, 15})); // 19.5 rounds up
    // A centre offset of 5 is expressed as a margin of 10 on one side, because centring in what is
    // left moves the view by half of it. At 1.5 the margin is 15; rounding 7.5 to 8 before
    // doubling would give 16.
    EXPECT_EQ(layout::placementInContainer(*column, *container, 1),
              (layout::Placement{{layout::AxisAlignment::center, 28, 28}, {layout::AxisAlignment::center, 10, 0}}));
    EXPECT_EQ(layout::placementInContainer(*column, *container, 1.5),
              (layout::Placement{{layout::AxisAlignment::center, 42, 42}, {layout::AxisAlignment::center, 15, 0}}));
}

} // namespace
} // namespace kestrova::platform::gtk

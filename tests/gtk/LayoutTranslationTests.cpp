// How the view model's constraints become GTK's alignment, margins and size requests, and which
// constraints are refused because the box layout cannot express them.
#include "platform/layout/LayoutTranslation.h"
#include "platform/gtk/binding/ViewTreeBinding.h"
#include "platform/view/ImageView.h"
#include "platform/view/StackView.h"
#include "platform/view/VisualEffectView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

// Activates the constraints one by one in the order of the row; an empty list activates nothing.
void activate(const Constraints& constraints) {
    for (const auto& constraint : constraints) LayoutConstraint::activateConstraints({constraint});
}

// A container with one view in it, for constraints between the two.
struct ViewInContainer {
    // Both views are held by shared pointers here, so they outlive the constraints a test makes
    // between them. The view is added in the constructor body, once both members exist, and is
    // therefore the container's subview at index 0.
    std::shared_ptr<VisualEffectView> container = VisualEffectView::make(Rect{{0, 0}, {430, 260}});
    std::shared_ptr<ImageView> view = ImageView::make();
    ViewInContainer() { container->addSubview(view); }
};

// Each expected placement gives the horizontal axis first and then the vertical one, each as
// alignment, margin before and margin after. An axis without constraints is expected to fill with
// no margins.
TEST(LayoutTranslation, PlacementInTheContainer) {
    struct Case {
        const char* name;
        std::function<Constraints(View& view, View& container)> constraints;
        layout::Placement expected;
    };
    using enum layout::AxisAlignment;
    const Case cases[] = {
        {"no constraint: fills both axes", [](View&, View&) { return Constraints{}; }, {{fill, 0, 0}, {fill, 0, 0}}},
        {"the presenter's column: centred, 5 lower, at least 28 from each side",
         [](View& view, View& container) {
             // An offset from the centre becomes a difference between the margins. Centring
             // happens in the space the margins leave, so a top margin of 10 against 0 moves the
             // view down by (10 - 0) / 2 = 5. The trailing constant is negative because positions
             // grow towards the trailing edge; its margin is the positive 28.
             return Constraints{view.centerXAnchor().constraintEqualToAnchor(container.centerXAnchor()),
                                view.centerYAnchor().constraintEqualToAnchor(container.centerYAnchor(), 5),
                                view.leadingAnchor().constraintGreaterThanOrEqualToAnchor(container.leadingAnchor(), 28),
                                view.trailingAnchor().constraintLessThanOrEqualToAnchor(container.trailingAnchor(), -28)};
         },
         {{center, 28, 28}, {center, 10, 0}}},
        {"centred 30 to the left, at least 10 from the leading edge",
         [](View& view, View& container) {
             // The minimum distance and the shift have to hold together: the leading margin stays
             // at 10 and the trailing one grows to 70, since (10 - 70) / 2 = -30.
             return Constraints{view.centerXAnchor().constraintEqualToAnchor(container.centerXAnchor(), -30),
                                view.leadingAnchor().constraintGreaterThanOrEqualToAnchor(container.leadingAnchor(), 10)};
         },
         {{center, 10, 70}, {fill, 0, 0}}},
        {"leading edge fixed: starts there",
         [](View& view, View& container) {
             // One fixed edge stops the view from filling the axis, so it keeps its own size at
             // that edge.
             return Constraints{view.leadingAnchor().constraintEqualToAnchor(container.leadingAnchor(), 20)};
         },
         {{start, 20, 0}, {fill, 0, 0}}},
        {"trailing edge fixed: ends there",
         [](View& view, View& container) {
             // The sign flips on this side: a trailing edge at -12 from the container's gives a
             // margin of +12.
             return Constraints{view.trailingAnchor().constraintEqualToAnchor(container.trailingAnchor(), -12)};
         },
         {{end, 0, 12}, {fill, 0, 0}}},
        {"both edges fixed: fills between them",
         [](View& view, View& container) {
             // With both edges fixed the alignment is fill again, unlike either edge alone, and
             // the two constants become the margins.
             return Constraints{view.leadingAnchor().constraintEqualToAnchor(container.leadingAnchor(), 10),
                                view.trailingAnchor().constraintEqualToAnchor(container.trailingAnchor(), -10)};
         },
         {{fill, 10, 10}, {fill, 0, 0}}},
        {"a minimum distance alone: fills with a margin",
         [](View& view, View& container) {
             // An inequality does not pin the edge. The view still fills, in contrast to the
             // equality on the same anchor, which gives start.
             return Constraints{view.leadingAnchor().constraintGreaterThanOrEqualToAnchor(container.leadingAnchor(), 8)};
         },
         {{fill, 8, 0}, {fill, 0, 0}}},
        {"written from the container's side",
         [](View& view, View& container) {
             // The container is the first item here, so the constants have to be turned round.
             // Container leading = view leading - 20 puts the view at +20. Container centre = view
             // centre + 4 puts the view 4 higher, which takes a bottom margin of 8, as (0 - 8) / 2
             // = -4.
             return Constraints{container.leadingAnchor().constraintEqualToAnchor(view.leadingAnchor(), -20),
                                container.centerYAnchor().constraintEqualToAnchor(view.centerYAnchor(), 4)};
         },
         {{start, 20, 0}, {center, 0, 8}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new pair of views for each row, so that constraints activated by one row cannot affect
        // the next.
        ViewInContainer tree;
        activate(row.constraints(*tree.view, *tree.container));
        EXPECT_EQ(layout::placementInContainer(*tree.view, *tree.container), row.expected);
    }
}

// The expected values are width, height and maximum width, in that order. An empty one means that
// no constraint asks for it, which is different from a request for 0.
TEST(LayoutTranslation, SizeRequestOfAView) {
    struct Case {
        const char* name;
        std::function<Constraints(View& view)> constraints;
        layout::SizeRequest expected;
    };
    const Case cases[] = {
        {"none", [](View&) { return Constraints{}; }, {}},
        {"the icon: 64 by 64",
         [](View& view) {
             return Constraints{view.widthAnchor().constraintEqualToConstant(64),
                                view.heightAnchor().constraintEqualToConstant(64)};
         },
         {64, 64, std::nullopt}},
        {"the detail: at most 340 wide",
         [](View& view) { return Constraints{view.widthAnchor().constraintLessThanOrEqualToConstant(340)}; },
         {std::nullopt, std::nullopt, 340}},
        {"fractions round to the nearest pixel",
         [](View& view) {
             // Rounding goes both ways, so neither truncating nor always rounding up would pass:
             // 285.6 becomes 286 and 6.4 becomes 6.
             return Constraints{view.widthAnchor().constraintEqualToConstant(285.6),
                                view.heightAnchor().constraintEqualToConstant(6.4)};
         },
         {286, 6, std::nullopt}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ViewInContainer tree;
        activate(row.constraints(*tree.view));
        EXPECT_EQ(layout::sizeRequestOf(*tree.view), row.expected);
    }
}

// The result has one entry per view, hidden ones included, and each entry is the gap before that
// view. Hidden views and the first visible view get 0.
TEST(LayoutTranslation, StackSpacingFollowsTheVisibleViewsOnly) {
    struct Case {
        const char* name;
        std::vector<bool> hidden;
        std::vector<int> expected;
    };
    // Four views, spacing 10, 13 after the first.
    const Case cases[] = {
        {"all visible", {false, false, false, false}, {0, 13, 10, 10}},
        {"the second hidden: the third follows the first's custom spacing", {false, true, false, false}, {0, 0, 13, 10}},
        {"the first hidden: the second leads with no spacing", {true, false, false, false}, {0, 0, 10, 10}},
        {"only the last visible", {true, true, true, false}, {0, 0, 0, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::shared_ptr<View>> views;
        for (std::size_t index = 0; index < 4; ++index) views.push_back(ImageView::make());
        const auto stack = StackView::stackViewWithViews(views);
        stack->setSpacing(10);
        // Custom spacing belongs to the view before the gap. With the second view hidden, the 13
        // moves on to the third; with the first view hidden, the 13 goes with it and the usual 10
        // applies between the others.
        stack->setCustomSpacing(13, *views[0]);
        for (std::size_t index = 0; index < 4; ++index) views[index]->setHidden(row.hidden[index]);
        EXPECT_EQ(layout::leadingSpacings(*stack), row.expected);
    }
}

// Constraints are examined directly here and not activated, so a refusal comes back as text
// instead of ending the process. Only a part of each reason is compared, which leaves the rest of
// the wording free to change.
TEST(LayoutTranslation, RefusesEveryConstraintTheBoxLayoutCannotExpress) {
    struct Case {
        const char* name;
        // Makes the constraint; `view` is its first item, in `container`, beside `sibling`, and
        // `arranged` is a view in a stack.
        std::function<std::shared_ptr<LayoutConstraint>(View& view, View& container, View& sibling, View& arranged)> make;
        std::optional<std::string> refusal;  // a part of the reason, or none when it is expressible
    };
    const Case cases[] = {
        {"width fixed", [](View& view, View&, View&, View&) { return view.widthAnchor().constraintEqualToConstant(10); },
         std::nullopt},
        {"centred in the container",
         [](View& view, View& container, View&, View&) {
             return view.centerXAnchor().constraintEqualToAnchor(container.centerXAnchor());
         },
         std::nullopt},
        {"from the container's side",
         [](View&, View& container, View&, View&) {
             // Says the same as view trailing <= container trailing - 28, the form used for the
             // presenter's column, so it has to be accepted as well. Index 0 is the view that the
             // fixture added first.
             return container.trailingAnchor().constraintGreaterThanOrEqualToAnchor(container.subviews()[0]->trailingAnchor(), 28);
         },
         std::nullopt},
        {"between siblings",
         [](View& view, View&, View& sibling, View&) {
             return view.leadingAnchor().constraintEqualToAnchor(sibling.leadingAnchor());
         },
         "not a view and its container"},
        {"to the container's container",
         [](View&, View& container, View&, View& arranged) {
             // The container is an ancestor of `arranged`, but not its direct superview, and that
             // is not enough.
             return arranged.centerXAnchor().constraintEqualToAnchor(container.centerXAnchor());
         },
         "not a view and its container"},
        {"to the stack that arranges the view",
         [](View&, View&, View&, View& arranged) {
             // The stack is the direct superview, yet the constraint is refused, because a stack
             // positions its arranged views itself.
             return arranged.centerXAnchor().constraintEqualToAnchor(arranged.superview()->centerXAnchor());
         },
         "stack"},
        {"a maximum height",
         [](View& view, View&, View&, View&) { return view.heightAnchor().constraintLessThanOrEqualToConstant(20); },
         "maximum height"},
        {"a position against a constant",
         [](View& view, View&, View&, View&) { return view.leadingAnchor().constraintEqualToConstant(20); },
         "without a second view"},
        {"between different attributes",
         [](View& view, View& container, View&, View&) {
             return view.leadingAnchor().constraintEqualToAnchor(container.trailingAnchor());
         },
         "different attributes"},
        {"the leading edge at most somewhere",
         [](View& view, View& container, View&, View&) {
             // Margins express a smallest distance from an edge, so "at least" on the leading side
             // works while "at most" has no counterpart.
             return view.leadingAnchor().constraintLessThanOrEqualToAnchor(container.leadingAnchor(), 10);
         },
         "cannot express"},
        {"a centre at least somewhere",
         [](View& view, View& container, View&, View&) {
             return view.centerYAnchor().constraintGreaterThanOrEqualToAnchor(container.centerYAnchor());
         },
         "cannot express"},
        {"the width of the container",
         [](View& view, View& container, View&, View&) {
             // A width can be tied to a constant, as in the first row, but not to another view's
             // width, even when that view is the container.
             return view.widthAnchor().constraintEqualToAnchor(container.widthAnchor());
         },
         "cannot express"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ViewInContainer tree;
        const auto sibling = ImageView::make();
        tree.container->addSubview(sibling);
        const auto arranged = ImageView::make();
        const auto stack = StackView::stackViewWithViews({arranged});
        // Nests the views as container, view, stack, arranged, so that the rows about `arranged`
        // have both a stack as superview and a more distant container.
        tree.container->subviews()[0]->addSubview(stack);
        const auto constraint = row.make(*tree.view, *tree.container, *sibling, *arranged);
        // Asks on behalf of the constraint's first item, which is the container in the row written
        // from the container's side.
        const auto reason = layout::whyInexpressible(*constraint, *constraint->firstItem());
        if (!row.refusal) {
            EXPECT_EQ(reason, std::nullopt);
        } else {
            ASSERT_TRUE(reason.has_value());
            EXPECT_NE(reason->find(*row.refusal), std::string::npos) << *reason;
        }
    }
}

// A constraint whose second view has been destroyed counts as absent, not as refused. While the
// sibling was alive, the same constraint would have been one between views that are not a view and
// its container.
TEST(LayoutTranslation, AConstraintToAViewThatHasGoneIsNoLongerOne) {
    ViewInContainer tree;
    auto sibling = ImageView::make();
    const auto constraint = tree.view->leadingAnchor().constraintEqualToAnchor(sibling->leadingAnchor());
    // Drops the only owner the test holds. The expectation below relies on the constraint not
    // keeping the view alive.
    sibling.reset();
    EXPECT_EQ(layout::whyInexpressible(*constraint, *tree.view), std::nullopt);
}

// Both layout queries must stop at the refused constraint, even the size request, which a leading
// edge would not change.
TEST(LayoutTranslation, ARefusedConstraintEndsTheProcessWhenTheViewIsLaidOut) {
    // In this style the child process runs the test again from its start up to the death
    // statement, instead of merely forking, so the setup below must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ViewInContainer tree;
    const auto sibling = ImageView::make();
    tree.container->addSubview(sibling);
    activate({tree.view->leadingAnchor().constraintEqualToAnchor(sibling->leadingAnchor(), 8)});
    // Each death statement runs in a child process, so this one leaves the parent and its views
    // intact for the next. The text is a pattern searched for in the child's error output.
    EXPECT_DEATH(layout::sizeRequestOf(*tree.view), "programming error: layout constraint between views that are not a view and its container");
    EXPECT_DEATH(layout::placementInContainer(*tree.view, *tree.container), "programming error: layout constraint");
}

TEST(LayoutTranslation, AContainerWithSeveralSubviewsEndsTheProcessWhenItIsBuilt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ViewInContainer tree;
    // Adding the second subview has to succeed, as it happens outside the death statement. Only
    // building the widgets may end the process.
    tree.container->addSubview(ImageView::make());
    ViewTreeBinding binding(std::make_shared<SharedWindowState>());
    EXPECT_DEATH(binding.build(*tree.container, 1), "programming error: a container view with more than one subview");
}

} // namespace
} // namespace kestrova::platform::gtk

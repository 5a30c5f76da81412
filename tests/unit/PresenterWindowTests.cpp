/*
 * Checks the window as `buildWindow()` leaves it, before it is shown or polling starts: its frame,
 * the column of views, the button actions and the layout constraints, and separately the rule for
 * the footer's text. The fixture tests call `create()` and then `buildWindow()` instead of
 * `launch()`, so no poll tick can change a label before it is read. Views are reached from the
 * content view downwards and compared with the delegate's fields, which must point at the same
 * objects. Several tests address the column's rows by index, so a change in row order affects them
 * together.
 */
#include "PresenterFixture.h"

#include "platform/view/Button.h"
#include "platform/view/ImageView.h"
#include "platform/view/VisualEffectView.h"
#include "ui/FooterText.h"

#include <gtest/gtest.h>

namespace kestrova::testing {
namespace {

using namespace platform;

using PresenterWindow = PresenterFixture;

// A view of another type records a failure and comes back as null, because `EXPECT_TRUE` does not
// leave the function. `ASSERT_TRUE` would not compile here, since it returns without a value.
template <typename T>
std::shared_ptr<T> as(const std::shared_ptr<View>& view) {
    auto cast = std::dynamic_pointer_cast<T>(view);
    EXPECT_TRUE(cast) << "unexpected view type";
    return cast;
}

TEST_F(PresenterWindow, IsAFixedUntitledWindowOnTheTranslucentBackground) {
    create();
    delegate->buildWindow();
    const auto& window = delegate->window;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->contentRect(), (Rect{{0, 0}, {430, 260}}));
    EXPECT_EQ(window->title(), "kestrova 更新");
    EXPECT_EQ(window->alphaValue(), 1.0);
    EXPECT_FALSE(window->isVisible()) << "building does not show the window";

    const auto background = as<VisualEffectView>(window->contentView());
    ASSERT_TRUE(background);
    EXPECT_EQ(application.clock().pendingCount(), 0u) << "building starts no timer";
}

TEST_F(PresenterWindow, HoldsTheColumnOfViewsWithTheirTextsFontsAndSpacing) {
    create();
    delegate->buildWindow();
    const auto& background = delegate->window->contentView();
    ASSERT_EQ(background->subviews().size(), 1u);
    const auto column = as<StackView>(background->subviews()[0]);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->orientation(), Orientation::vertical);
    EXPECT_EQ(column->spacing(), 10);
    const auto& rows = column->arrangedSubviews();
    // Stops the test on a different count, since the rows are indexed up to 5 below.
    ASSERT_EQ(rows.size(), 6u);

    const auto icon = as<ImageView>(rows[0]);
    EXPECT_EQ(icon->image(), application.applicationIconImage());
    ASSERT_NE(icon->layer(), nullptr);
    EXPECT_EQ(icon->layer()->cornerRadius, 14);
    EXPECT_EQ(icon->accessibilityLabel(), "kestrova");

    // These compare pointers, so the column must hold the very views that the delegate later
    // updates, not equal copies.
    EXPECT_EQ(rows[1], delegate->titleLabel);
    EXPECT_EQ(rows[2], delegate->detailLabel);
    EXPECT_EQ(rows[3], delegate->progressIndicator);
    EXPECT_EQ(rows[4], delegate->footerLabel);
    EXPECT_EQ(rows[5], delegate->actionStack);

    struct LabelCase {
        std::shared_ptr<TextField> label;
        std::string text;
        Font font;
        LabelColor color;
        int lines;
    };
    // The footer's versions are the defaults that `create()` passes. The detail label is the one
    // with room for two lines, which is why its wrapping is checked after the loop.
    const LabelCase labels[] = {
        {delegate->titleLabel, "kestrova 正在更新", {17, FontWeight::semibold}, LabelColor::label, 1},
        {delegate->detailLabel, "正在准备安装，请稍候…", {13, FontWeight::regular}, LabelColor::secondaryLabel, 2},
        {delegate->footerLabel, "完成后将自动重新打开  ·  1.2.0 → 1.3.0", {11.5, FontWeight::regular},
         LabelColor::tertiaryLabel, 1},
    };
    for (const auto& c : labels) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.label->stringValue(), c.text);
        EXPECT_EQ(c.label->font(), c.font);
        EXPECT_EQ(c.label->textColor(), c.color);
        EXPECT_EQ(c.label->maximumNumberOfLines(), c.lines);
    }
    EXPECT_EQ(delegate->detailLabel->lineBreakMode(), LineBreakMode::wordWrapping);

    // An indeterminate bar shows movement and not its value, but its range and starting value are
    // fixed here as well. It is already animating although the window has not been shown.
    const auto& bar = delegate->progressIndicator;
    EXPECT_TRUE(bar->isIndeterminate());
    EXPECT_TRUE(bar->isAnimating());
    EXPECT_EQ(bar->accessibilityLabel(), "正在安装更新");
    EXPECT_EQ(bar->minValue(), 0);
    EXPECT_EQ(bar->maxValue(), 100);
    EXPECT_EQ(bar->doubleValue(), 0);

    // The vertical rhythm: 13, 4, 15, 12, then the stack's 10 before the action row.
    const double expectedSpacing[] = {13, 4, 15, 12, 10};
    // Six rows have five gaps. The last index asks for the gap between the footer and the action
    // row, which has the same 10 as the column's general spacing.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(column->spacingAfter(*rows[i]), expectedSpacing[i]);
    }
}

// The clicks are sent while the row is still hidden, and the recording workspace counts the
// requests instead of opening anything. Checking both counters after each click shows that the two
// buttons are not swapped.
TEST_F(PresenterWindow, ActionRowIsHiddenWithTwoButtonsThatSendTheirActions) {
    create();
    delegate->buildWindow();
    const auto& row = delegate->actionStack;
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(row->orientation(), Orientation::horizontal);
    EXPECT_EQ(row->spacing(), 10);
    ASSERT_EQ(row->arrangedSubviews().size(), 2u);
    const auto reopen = as<Button>(row->arrangedSubviews()[0]);
    const auto logs = as<Button>(row->arrangedSubviews()[1]);
    EXPECT_EQ(reopen->title(), "重新打开 kestrova");
    EXPECT_EQ(logs->title(), "查看日志");
    // Each button does its own action and not the other's.
    reopen->performClick();
    EXPECT_EQ(application.recordingWorkspace().openRequestCount(), 1u);
    EXPECT_TRUE(application.recordingWorkspace().revealedItems().empty());
    // No `--log-path` was given, and the button still has one item to reveal.
    logs->performClick();
    EXPECT_EQ(application.recordingWorkspace().revealedItems().size(), 1u);
    EXPECT_EQ(application.recordingWorkspace().openRequestCount(), 1u);
}

TEST_F(PresenterWindow, ActivatesTheNineConstraints) {
    create();
    delegate->buildWindow();
    const auto background = delegate->window->contentView();
    const auto column = background->subviews()[0];
    const auto& rows = std::dynamic_pointer_cast<StackView>(column)->arrangedSubviews();
    struct Expected {
        std::shared_ptr<View> first;
        LayoutAttribute firstAttribute;
        LayoutRelation relation;
        std::shared_ptr<View> second;
        LayoutAttribute secondAttribute;
        double constant;
    };
    using A = LayoutAttribute;
    using R = LayoutRelation;
    // Row 0 is the icon, row 2 the detail label and row 3 the progress bar. A fixed size has no
    // second item, hence the null pointer and `notAnAttribute`. The trailing constant is negative
    // because the column must end 28 before the background's edge: in a window 430 wide that
    // leaves at most 430 - 28 - 28 = 374, enough for the detail label's limit of 340.
    const Expected expected[] = {
        {rows[0], A::width, R::equal, nullptr, A::notAnAttribute, 64},
        {rows[0], A::height, R::equal, nullptr, A::notAnAttribute, 64},
        {rows[2], A::width, R::lessThanOrEqual, nullptr, A::notAnAttribute, 340},
        {rows[3], A::width, R::equal, nullptr, A::notAnAttribute, 286},
        {rows[3], A::height, R::equal, nullptr, A::notAnAttribute, 6},
        {column, A::centerX, R::equal, background, A::centerX, 0},
        {column, A::centerY, R::equal, background, A::centerY, 5},
        {column, A::leading, R::greaterThanOrEqual, background, A::leading, 28},
        {column, A::trailing, R::lessThanOrEqual, background, A::trailing, -28},
    };
    std::vector<std::shared_ptr<LayoutConstraint>> all;
    // The order matters, as the result is compared with the table by index: two constraints from
    // the icon, one from the detail label, two from the bar and four from the column. A new
    // constraint needs its table row at the place where this walk meets it.
    for (const auto& view : {rows[0], rows[2], rows[3], column}) {
        all.insert(all.end(), view->constraints().begin(), view->constraints().end());
    }
    // Must stop the test on a mismatch, because the loop indexes both lists up to 8.
    ASSERT_EQ(all.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& c = *all[i];
        EXPECT_TRUE(c.isActive());
        EXPECT_EQ(c.firstItem(), expected[i].first);
        EXPECT_EQ(c.firstAttribute(), expected[i].firstAttribute);
        EXPECT_EQ(c.relation(), expected[i].relation);
        EXPECT_EQ(c.secondItem(), expected[i].second);
        EXPECT_EQ(c.secondAttribute(), expected[i].secondAttribute);
        EXPECT_EQ(c.constant(), expected[i].constant);
    }
}

// The arrow needs two versions that are both present and differ. Which one is newer plays no part,
// so going from 2.0 to 1.0 shows it too.
TEST(FooterText, ShowsTheVersionArrowOnlyForTwoDifferentVersions) {
    struct Case {
        std::string_view source;
        std::string_view target;
        std::string_view expected;
    };
    const Case cases[] = {
        {"1.2.0", "1.3.0", "完成后将自动重新打开  ·  1.2.0 → 1.3.0"},
        {"2.0", "1.0", "完成后将自动重新打开  ·  2.0 → 1.0"},
        {"", "1.3.0", "完成后将自动重新打开"},
        {"1.2.0", "", "完成后将自动重新打开"},
        {"", "", "完成后将自动重新打开"},
        {"1.3.0", "1.3.0", "完成后将自动重新打开"},
        {"1.3.0-caf\u00e9", "1.3.0-cafe\u0301", "完成后将自动重新打开"},
        {"1.3.0-cafe\u0301", "1.3.0-caf\u00e8", "完成后将自动重新打开  ·  1.3.0-cafe\u0301 → 1.3.0-caf\u00e8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + std::string(c.target));
        EXPECT_EQ(ui::footerText(c.source, c.target), c.expected);
    }
}

// Parsing trims the source from ` 1.3.0\n` to `1.3.0`, which equals the target, so the footer
// leaves out the arrow.
TEST_F(PresenterWindow, FooterUsesTheTrimmedVersionsFromTheCommandLine) {
    create({"--source-version", " 1.3.0\n", "--target-version", "1.3.0"});
    delegate->buildWindow();
    EXPECT_EQ(footer(), "完成后将自动重新打开");
}

} // namespace
} // namespace kestrova::testing

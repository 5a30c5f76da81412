/*
 * Turns the constraints and stack spacings of the view model into alignments, margins, minimum
 * sizes and gaps in whole pixels. For a placement, the constraints between a view and its
 * container are gathered from both holders, rewritten as seen from the view, sorted by axis and
 * then resolved one axis at a time. Placement and size requests both check the constraints that
 * the view holds before they read them, by the same test that callers can ask for a reason.
 * Constants stay fractional until the last step, so scaling comes before rounding. Nothing is kept
 * between calls.
 */
#include "platform/layout/LayoutTranslation.h"

#include "platform/ProgrammingError.h"
#include "platform/view/LayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrova::platform::layout {
namespace {

// One constraint seen from the view: "view.attribute relation container.attribute + constant".
struct ContainerRelation {
    LayoutAttribute attribute;
    LayoutRelation relation;
    double constant;
};

// Swapping the two sides of an inequality turns it round; an equality stays as it is.
LayoutRelation inverted(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::lessThanOrEqual: return LayoutRelation::greaterThanOrEqual;
    case LayoutRelation::greaterThanOrEqual: return LayoutRelation::lessThanOrEqual;
    case LayoutRelation::equal: break;
    }
    return LayoutRelation::equal;
}

std::vector<ContainerRelation> relationsToContainer(const View& view, const View& container, double scale) {
    std::vector<ContainerRelation> relations;
    for (const auto& constraint : view.constraints()) {
        const auto second = constraint->secondItem();
        // Compared by identity. A second view that has gone gives null and so never matches the
        // container.
        if (second.get() == &container && constraint->firstAttribute() == constraint->secondAttribute()) {
            relations.push_back({constraint->firstAttribute(), constraint->relation(), constraint->constant() * scale});
        }
    }
    // A constraint written from the container's side says the same with the sides swapped.
    for (const auto& constraint : container.constraints()) {
        const auto second = constraint->secondItem();
        if (second.get() == &view && constraint->firstAttribute() == constraint->secondAttribute()) {
            // Solving for the view flips the sign of the constant as well as the relation:
            // container.trailing >= view.trailing + 8 becomes view.trailing <= container.trailing
            // - 8.
            relations.push_back(
                {constraint->firstAttribute(), inverted(constraint->relation()), -constraint->constant() * scale});
        }
    }
    return relations;
}

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int pixels(double value) { return static_cast<int>(std::lround(value)); }

// Whether "view.attribute relation container.attribute" is one that alignment and margins express.
bool expressibleInContainer(LayoutAttribute attribute, LayoutRelation relation) {
    // Margins can hold an edge at a distance or keep it at least that far inside, so leading takes
    // == and >=, trailing == and <=. A centre can only be fixed, and a size relative to the
    // container has no counterpart here.
    switch (attribute) {
    case LayoutAttribute::centerX:
    case LayoutAttribute::centerY: return relation == LayoutRelation::equal;
    case LayoutAttribute::leading: return relation != LayoutRelation::lessThanOrEqual;
    case LayoutAttribute::trailing: return relation != LayoutRelation::greaterThanOrEqual;
    case LayoutAttribute::width:
    case LayoutAttribute::height:
    case LayoutAttribute::notAnAttribute: break;
    }
    return false;
}

void refuseInexpressibleConstraints(const View& view) {
    for (const auto& constraint : view.constraints()) {
        if (auto reason = whyInexpressible(*constraint, view)) programmingError("layout constraint " + *reason);
    }
}

// Distances along one axis, scaled but not yet rounded, with edge distances counted inwards from
// the container's edges. An empty value is not the same as 0: leadingEqual of 0 pins the view to
// the start, while an empty one leaves it unpinned.
struct AxisConstraints {
    std::optional<double> centerOffset;
    std::optional<double> leadingEqual;   // the leading edge this far inside the container's
    std::optional<double> leadingMinimum;
    std::optional<double> trailingEqual;  // the trailing edge this far inside the container's
    std::optional<double> trailingMinimum;
};

AxisPlacement placeOnAxis(const AxisConstraints& axis) {
    if (axis.centerOffset) {
        // GTK centres a child between its two margins, so the centre moves by half their
        // difference; the sum keeps the required distance from both edges.
        const double offset = *axis.centerOffset;
        double half = std::abs(offset);
        const auto leading = axis.leadingEqual ? axis.leadingEqual : axis.leadingMinimum;
        const auto trailing = axis.trailingEqual ? axis.trailingEqual : axis.trailingMinimum;
        // The start margin will be half + offset and the end margin half - offset, so each
        // required distance sets a lower bound on half. With an offset of 10 and a leading minimum
        // of 30, half grows from 10 to 20 and the margins are 30 and 10: still 10 off centre.
        // Starting from the offset's absolute value keeps both margins from going negative.
        if (leading) half = std::max(half, *leading - offset);
        if (trailing) half = std::max(half, *trailing + offset);
        return {AxisAlignment::center, pixels(half + offset), pixels(half - offset)};
    }
    const int start = pixels(axis.leadingEqual.value_or(axis.leadingMinimum.value_or(0)));
    const int end = pixels(axis.trailingEqual.value_or(axis.trailingMinimum.value_or(0)));
    // An edge pinned alone decides the alignment, and the other margin only keeps its minimum.
    // With both edges pinned, or neither, the view fills what the margins leave.
    if (axis.leadingEqual && !axis.trailingEqual) return {AxisAlignment::start, start, end};
    if (axis.trailingEqual && !axis.leadingEqual) return {AxisAlignment::end, start, end};
    return {AxisAlignment::fill, start, end};
}

} // namespace

std::optional<std::string> whyInexpressible(const LayoutConstraint& constraint, const View& holder) {
    const LayoutAttribute attribute = constraint.firstAttribute();
    const LayoutRelation relation = constraint.relation();
    // Without a second attribute the constant stands alone, which makes sense for a size but not
    // for a position.
    if (constraint.secondAttribute() == LayoutAttribute::notAnAttribute) {
        if (attribute == LayoutAttribute::width) return std::nullopt;
        if (attribute == LayoutAttribute::height) {
            // SizeRequest has a maximum for the width only.
            if (relation == LayoutRelation::lessThanOrEqual) return std::string("on a maximum height");
            return std::nullopt;
        }
        return std::string("on a position without a second view");
    }
    const auto second = constraint.secondItem();
    if (!second) return std::nullopt;
    if (constraint.secondAttribute() != attribute) return std::string("between different attributes");
    // The holder may be either the view or the container, so both directions are tried; siblings
    // and more distant relatives match neither.
    const bool toContainer = second.get() == holder.superview();
    const bool toSubview = second->superview() == &holder;
    if (!toContainer && !toSubview) return std::string("between views that are not a view and its container");
    const View& container = toContainer ? *second : holder;
    if (dynamic_cast<const StackView*>(&container)) return std::string("to the stack that arranges the view");
    // The test is worded from the contained view's side, so a constraint held by the container is
    // turned round first: container.leading <= view.leading is judged as view.leading >=
    // container.leading and passes.
    if (!expressibleInContainer(attribute, toContainer ? relation : inverted(relation))) {
        return std::string("of a kind that alignment and margins cannot express");
    }
    return std::nullopt;
}

Placement placementInContainer(const View& view, const View& container, double scale) {
    // Has to come before the relations are read, because the gathering and the switch below pass
    // over what they cannot place without reporting it.
    refuseInexpressibleConstraints(view);
    AxisConstraints horizontal;
    AxisConstraints vertical;
    for (const auto& relation : relationsToContainer(view, container, scale)) {
        const bool equal = relation.relation == LayoutRelation::equal;
        switch (relation.attribute) {
        case LayoutAttribute::centerX:
            if (equal) horizontal.centerOffset = relation.constant;
            break;
        case LayoutAttribute::centerY:
            if (equal) vertical.centerOffset = relation.constant;
            break;
        case LayoutAttribute::leading:
            if (equal) horizontal.leadingEqual = relation.constant;
            else if (relation.relation == LayoutRelation::greaterThanOrEqual) horizontal.leadingMinimum = relation.constant;
            break;
        case LayoutAttribute::trailing:
            // The model counts the trailing constant towards the container's end, a margin counts
            // inwards: view.trailing == container.trailing - 12 gives an end distance of 12.
            if (equal) horizontal.trailingEqual = -relation.constant;
            else if (relation.relation == LayoutRelation::lessThanOrEqual) horizontal.trailingMinimum = -relation.constant;
            break;
        case LayoutAttribute::width:
        case LayoutAttribute::height:
        case LayoutAttribute::notAnAttribute:
            break;
        }
    }
    return {placeOnAxis(horizontal), placeOnAxis(vertical)};
}

SizeRequest sizeRequestOf(const View& view, double scale) {
    refuseInexpressibleConstraints(view);
    SizeRequest request;
    for (const auto& constraint : view.constraints()) {
        if (constraint->secondItem()) continue;
        const int value = pixels(constraint->constant() * scale);
        const bool isWidth = constraint->firstAttribute() == LayoutAttribute::width;
        const bool isHeight = constraint->firstAttribute() == LayoutAttribute::height;
        // A position constraint whose second view has gone passes the check above and is skipped
        // here.
        if (!isWidth && !isHeight) continue;
        switch (constraint->relation()) {
        case LayoutRelation::equal:
        case LayoutRelation::greaterThanOrEqual:
            (isWidth ? request.width : request.height) = value;
            break;
        case LayoutRelation::lessThanOrEqual:
            if (isWidth) request.maximumWidth = value;
            break;
        }
    }
    return request;
}

// The result runs parallel to the arranged views, with hidden ones keeping a 0 entry. For A, a
// hidden B and C, with a spacing of 8 after A and a scale of 1.5, it is 0, 0, 12; the spacing
// after B is not used.
std::vector<int> leadingSpacings(const StackView& stack, double scale) {
    const auto& views = stack.arrangedSubviews();
    std::vector<int> spacings(views.size(), 0);
    const View* previousVisible = nullptr;
    for (std::size_t index = 0; index < views.size(); ++index) {
        if (views[index]->isHidden()) continue;
        if (previousVisible) spacings[index] = pixels(stack.spacingAfter(*previousVisible) * scale);
        previousVisible = views[index].get();
    }
    return spacings;
}

} // namespace kestrova::platform::layout

/*
 * Builds constraints from anchors and hands the activated ones to their first view. Each anchor
 * method passes itself as the first side to one helper, with either another anchor or an empty one
 * as the second. A new constraint belongs only to the caller until activateConstraints adds it to
 * the first view's list.
 */
#include "platform/view/LayoutConstraint.h"

#include "platform/view/View.h"

namespace kestrova::platform {
namespace {

std::shared_ptr<LayoutConstraint> make(const LayoutAnchor& first, LayoutRelation relation, const LayoutAnchor& second,
                                       double constant) {
    return std::make_shared<LayoutConstraint>(first, relation, second, constant);
}

// Stands in for the second side of constraints against a constant: its weak pointer is empty, so
// secondItem() returns null, and its attribute says that there is nothing to relate to.
const LayoutAnchor noAnchor{{}, LayoutAttribute::notAnAttribute};

} // namespace

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double constant) const {
    return make(*this, LayoutRelation::equal, noAnchor, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualToConstant(double constant) const {
    return make(*this, LayoutRelation::lessThanOrEqual, noAnchor, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other, double constant) const {
    return make(*this, LayoutRelation::equal, other, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other,
                                                                                     double constant) const {
    return make(*this, LayoutRelation::greaterThanOrEqual, other, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualToAnchor(const LayoutAnchor& other,
                                                                                  double constant) const {
    return make(*this, LayoutRelation::lessThanOrEqual, other, constant);
}

void LayoutConstraint::activateConstraints(std::initializer_list<std::shared_ptr<LayoutConstraint>> constraints) {
    for (const auto& constraint : constraints) {
        // Activating a constraint again is harmless: skipping it keeps the view's list free of
        // duplicates.
        if (constraint->active_) continue;
        // If the first view is already gone, nothing could own the constraint, so it is passed
        // over and stays inactive. The second view is not checked.
        if (const auto first = constraint->firstItem()) {
            constraint->active_ = true;
            first->constraints_.push_back(constraint);
        }
    }
}

} // namespace kestrova::platform

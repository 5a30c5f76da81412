/*
 * Describes layout as relations between attributes of views. An anchor names one attribute and
 * makes constraints from it; activation then gives a constraint to its first view. Ownership runs
 * from view to constraint only: the weak pointers back to the views prevent a cycle that would
 * keep both alive.
 */
#pragma once

#include <initializer_list>
#include <memory>

namespace kestrova::platform {

class View;
class LayoutConstraint;

enum class LayoutAttribute { notAnAttribute, width, height, centerX, centerY, leading, trailing };
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

// One attribute of one view, from which constraints are made.
struct LayoutAnchor {
    // Taken from the view's weak_from_this, so making or keeping an anchor does not extend the
    // view's life.
    std::weak_ptr<View> view;
    LayoutAttribute attribute;

    // The result is inactive, and is lost if the caller drops it before activateConstraints.
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const;
    // The constant is added to the other anchor's side: a trailing edge equal to the parent's
    // trailing edge with -20 lies 20 points before it.
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const;
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other,
                                                                           double constant = 0) const;
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToAnchor(const LayoutAnchor& other,
                                                                        double constant = 0) const;
};

// "first relation second + constant", or "first relation constant" without a second item; always
// required. It holds its views weakly; once active, the first item keeps it.
class LayoutConstraint {
public:
    LayoutConstraint(LayoutAnchor first, LayoutRelation relation, LayoutAnchor second, double constant)
        : first_(std::move(first)), relation_(relation), second_(std::move(second)), constant_(constant) {}

    static void activateConstraints(std::initializer_list<std::shared_ptr<LayoutConstraint>> constraints);

    // Null once the view has been destroyed; otherwise the returned pointer keeps it alive while
    // the caller holds it.
    std::shared_ptr<View> firstItem() const { return first_.view.lock(); }
    LayoutAttribute firstAttribute() const { return first_.attribute; }
    LayoutRelation relation() const { return relation_; }
    // Null either for a constraint against a constant or because the second view is gone;
    // secondAttribute() tells the two apart, being notAnAttribute only for the former.
    std::shared_ptr<View> secondItem() const { return second_.view.lock(); }
    LayoutAttribute secondAttribute() const { return second_.attribute; }
    double constant() const { return constant_; }
    bool isActive() const { return active_; }

private:
    LayoutAnchor first_;
    LayoutRelation relation_;
    LayoutAnchor second_;
    double constant_;
    // Set by activateConstraints alone and not cleared again.
    bool active_ = false;
};

} // namespace kestrova::platform

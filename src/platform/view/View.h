#pragma once

#include "platform/AcceptedAndDropped.h"
#include "platform/view/LayoutConstraint.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

class View;

// What changed on a view, for the backend that draws it.
enum class ViewProperty { text, hidden, progress };

// The backend's side of a view: told of every change after the view has been put on screen. A
// view's image and its constraints are set before that, and are read as the view is put on screen.
class ViewObserver {
public:
    virtual ~ViewObserver() = default;
    virtual void viewDidChange(View& view, ViewProperty property) = 0;
};

enum class AccessibilityRole { staticText };

// A view's backing layer, made when the view asks for one. What it draws is clipped to the
// rounded corners.
struct Layer {
    double cornerRadius = 0;
    // Accepted and dropped (platform/view/README.md).
    AcceptedAndDropped<bool> masksToBounds;
};

// The base of every view: its place in the tree, visibility, accessibility and the constraints
// it is the first item of. Views are made only by their kinds' factories, which hand out shared
// pointers, so constraints can hold them weakly.
class View : public std::enable_shared_from_this<View> {
public:
    virtual ~View() = default;

    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    void addSubview(std::shared_ptr<View> view);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    // Accepted and dropped (platform/view/README.md).
    void setAccessibilityRole(AccessibilityRole) {}

    // Accepted and dropped (platform/view/README.md).
    void setTranslatesAutoresizingMaskIntoConstraints(bool) {}

    bool wantsLayer() const { return layer_.has_value(); }
    void setWantsLayer(bool on);
    Layer* layer() { return layer_ ? &*layer_ : nullptr; }
    const Layer* layer() const { return layer_ ? &*layer_ : nullptr; }

    LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
    LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
    LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
    LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }
    LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
    LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }

    // The active constraints whose first item is this view.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

    ViewObserver* observer() const { return observer_; }
    void setObserver(ViewObserver* observer) { observer_ = observer; }

protected:
    View() = default;
    void notify(ViewProperty property);

private:
    friend class LayoutConstraint;
    LayoutAnchor anchor(LayoutAttribute attribute) { return LayoutAnchor{weak_from_this(), attribute}; }

    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr;
    bool hidden_ = false;
    std::string accessibilityLabel_;
    std::optional<Layer> layer_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    ViewObserver* observer_ = nullptr;
};

} // namespace kestrova::platform

/*
 * Maintains the view tree and reports changes; without an observer, they are stored silently.
 */
#include "platform/view/View.h"

namespace kestrova::platform {

void View::addSubview(std::shared_ptr<View> view) {
    view->superview_ = this;
    subviews_.push_back(std::move(view));
}

void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    notify(ViewProperty::hidden);
}

void View::setWantsLayer(bool on) {
    // An existing layer is kept, so asking again does not reset its corner radius.
    if (on && !layer_) {
        layer_.emplace();
    } else if (!on) {
        layer_.reset();
    }
}

void View::notify(ViewProperty property) {
    if (observer_ != nullptr) {
        observer_->viewDidChange(*this, property);
    }
}

} // namespace kestrova::platform

/*
 * Implements labels, progress bars, buttons and stack views as plain models that a backend draws.
 * Setters that report a change store the new value before they call notify, so an observer that
 * reads the view back finds it. The factories call new directly because the constructors are
 * private, and return shared pointers, without which the views' anchors would hold empty weak
 * references.
 */
#include "platform/TextServices.h"
#include "platform/view/Button.h"
#include "platform/view/ImageView.h"
#include "platform/view/ProgressIndicator.h"
#include "platform/view/StackView.h"
#include "platform/view/TextField.h"

namespace kestrova::platform {

std::shared_ptr<TextField> TextField::labelWithString(std::string text) {
    // The constructor stores its text as it is, so the text is made displayable here;
    // setStringValue relies on that when it compares.
    if (!isDisplayableText(text)) text = displayableText(text);
    return std::shared_ptr<TextField>(new TextField(std::move(text)));
}

void TextField::setStringValue(std::string_view text) {
    // What the label holds is always displayable, so an unchanged text is found by this alone.
    if (stringValue_ == text) return;
    if (isDisplayableText(text)) {
        stringValue_.assign(text);
    } else {
        std::string shown = displayableText(text);
        // Different raw texts can become the same displayable text; this second comparison keeps
        // such a call from notifying.
        if (stringValue_ == shown) return;
        stringValue_ = std::move(shown);
    }
    notify(ViewProperty::text);
}

void ProgressIndicator::setIndeterminate(bool on) {
    indeterminate_ = on;
    notify(ViewProperty::progress);
}

void ProgressIndicator::startAnimation() {
    animating_ = true;
    notify(ViewProperty::progress);
}

void ProgressIndicator::stopAnimation() {
    animating_ = false;
    notify(ViewProperty::progress);
}

// Neither limit is compared with the other or with the current value, so limits and value can be
// set in any order.
void ProgressIndicator::setMinValue(double value) {
    minValue_ = value;
    notify(ViewProperty::progress);
}

void ProgressIndicator::setMaxValue(double value) {
    maxValue_ = value;
    notify(ViewProperty::progress);
}

void ProgressIndicator::setDoubleValue(double value) {
    doubleValue_ = value;
    notify(ViewProperty::progress);
}

std::shared_ptr<Button> Button::buttonWithTitle(std::string title, Action action) {
    return std::shared_ptr<Button>(new Button(std::move(title), std::move(action)));
}

void Button::performClick() { action_(); }

std::shared_ptr<StackView> StackView::stackViewWithViews(std::vector<std::shared_ptr<View>> views) {
    auto stack = std::shared_ptr<StackView>(new StackView);
    for (auto& view : views) {
        stack->addSubview(std::move(view));
    }
    return stack;
}

// The view's address is the key, so a second call for the same view replaces its spacing.
void StackView::setCustomSpacing(double spacing, const View& afterView) { customSpacing_[&afterView] = spacing; }

std::optional<double> StackView::customSpacingAfterView(const View& view) const {
    const auto found = customSpacing_.find(&view);
    // No entry differs from an entry of 0: with a stack spacing of 8, spacingAfter gives 8 for the
    // first and 0 for the second.
    if (found == customSpacing_.end()) return std::nullopt;
    return found->second;
}

} // namespace kestrova::platform

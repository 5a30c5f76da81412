#pragma once

#include "platform/Action.h"
#include "platform/view/ControlSize.h"
#include "platform/view/View.h"

#include <memory>
#include <string>

namespace kestrova::platform {

enum class BezelStyle { push = 1 };

// A push button that performs its action when pressed.
class Button final : public View {
public:
    static std::shared_ptr<Button> buttonWithTitle(std::string title, Action action);

    const std::string& title() const { return title_; }
    BezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(BezelStyle style) { bezelStyle_ = style; }
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size) { controlSize_ = size; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }

    // What a press does: the action's target receives it if it is still there.
    void performClick();

private:
    Button(std::string title, Action action) : title_(std::move(title)), action_(std::move(action)) {
        setAccessibilityRole(AccessibilityRole::button);
    }

    std::string title_;
    Action action_;
    BezelStyle bezelStyle_ = BezelStyle::push;
    ControlSize controlSize_ = ControlSize::regular;
    std::string keyEquivalent_;
};

} // namespace kestrova::platform

#pragma once

#include "platform/Selector.h"
#include "platform/view/View.h"

#include <memory>
#include <string>

namespace kestrova::platform {

// A push button that sends its action to its target, without a sender, when pressed.
class Button final : public View {
public:
    static std::shared_ptr<Button> buttonWithTitle(std::string title, std::weak_ptr<ActionTarget> target, Selector action);

    const std::string& title() const { return title_; }
    const std::weak_ptr<ActionTarget>& target() const { return target_; }
    Selector action() const { return action_; }

    // What a press does: the action goes to the target if it is still there.
    void performClick();

private:
    Button(std::string title, std::weak_ptr<ActionTarget> target, Selector action)
        : title_(std::move(title)), target_(std::move(target)), action_(action) {}

    std::string title_;
    std::weak_ptr<ActionTarget> target_;
    Selector action_;
};

} // namespace kestrova::platform

#pragma once

#include "platform/Action.h"
#include "platform/view/ControlSize.h"
#include "platform/view/View.h"

#include <memory>
#include <string>

namespace kestrova::platform {

enum class BezelStyle { push };

// A push button that performs its action when pressed.
class Button final : public View {
public:
    static std::shared_ptr<Button> buttonWithTitle(std::string title, Action action);

    const std::string& title() const { return title_; }
    // Accepted and dropped (platform/view/README.md).
    void setBezelStyle(BezelStyle) {}
    void setControlSize(ControlSize) {}

    // What a press does: the action's target receives it if it is still there.
    void performClick();

private:
    Button(std::string title, Action action) : title_(std::move(title)), action_(std::move(action)) {}

    std::string title_;
    Action action_;
};

} // namespace kestrova::platform

// What the application object has decided that its windows follow: appearance, activation
// policy and icon.
// [X] shared by the application and its windows, so a window never reaches a destroyed
//     application
#pragma once

#include "platform/Application.h"
#include "platform/view/Image.h"

#include <functional>
#include <memory>

namespace kestrova::platform::gtk {

struct ApplicationSettings {
    Appearance appearance = Appearance::light;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::shared_ptr<const Image> icon;
    // Set by the application while it lives: a window the user closed tells it here.
    std::function<void()> windowDidClose;
};

} // namespace kestrova::platform::gtk

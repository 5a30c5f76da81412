// What the application object has decided that its windows follow: contrast, text scale, activation
// policy and icon. Shared by the application and its windows, so a window never reaches a destroyed
// application.
#pragma once

#include "platform/application/Application.h"
#include "platform/view/Image.h"

#include <functional>
#include <memory>

namespace kestrova::platform::gtk {

struct SharedWindowState {
    // The desktop asks for stronger text colours (a high-contrast theme or setting).
    bool increasedContrast = false;
    // Pixels per point that the desktop asks for: its font resolution over the standard 96 dpi.
    double desktopTextScale = 1;
    // Pixels per point that the windows are drawn at: the desktop's, limited to what lets them
    // fit their work areas.
    double textScale = 1;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::shared_ptr<const Image> icon;
    // Set by the application while it lives: a window about to lay itself out and show tells it here.
    std::function<void()> windowWillShow;
    // Set by the application while it lives: a window about to be placed for the first time tells
    // it here, so that the text scale fits the work area it goes to.
    std::function<void()> windowWillBePlaced;
};

} // namespace kestrova::platform::gtk

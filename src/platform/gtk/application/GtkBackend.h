// The GTK 3 backend of the platform layer, on X11 or Wayland: its one entry point makes the
// application object with its services. X11 comes first (directly or through Xwayland), native
// Wayland where no X display answers or GDK_BACKEND asks for it.
#pragma once

#include "platform/application/Application.h"
#include "platform/Workspace.h"
#include "platform/view/Image.h"
#include "platform/view/TextSample.h"

#include <memory>
#include <vector>

namespace kestrova::platform::gtk {

// Opens an X11 or a Wayland display through GTK. Without a display the application still runs its loop,
// timers and queues, but makes no windows. `workspace` serves Application::workspace().
// `firstWindowTexts` are the texts of the first window, whose fonts are prepared while GTK starts.
std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace,
                                                std::vector<TextSample> firstWindowTexts = {});

} // namespace kestrova::platform::gtk

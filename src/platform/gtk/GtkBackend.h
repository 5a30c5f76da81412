// The GTK 3 backend of the platform layer, on X11.
// [X] one entry point: the application object with its services
// [ ] Wayland: the backend asks GDK for X11 only (XWayland serves it on a Wayland desktop)
#pragma once

#include "platform/Application.h"
#include "platform/Workspace.h"
#include "platform/view/Image.h"

#include <memory>

namespace kestrova::platform {

// Opens the X11 display through GTK. Without a display the application still runs its loop,
// timers and queues, but makes no windows. `workspace` serves Application::workspace().
std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace);

} // namespace kestrova::platform

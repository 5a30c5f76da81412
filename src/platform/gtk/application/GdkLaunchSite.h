#pragma once

#include "platform/linux/workspace/DesktopLaunchSite.h"

#include <memory>

namespace kestrova::platform::gtk {

// Launches on the GTK main thread with the display's launch context, so that entries asking for
// startup notification (StartupNotify=true) get a startup id and the window manager hands the
// focus to the new window. Without a display the context is GIO's plain one.
std::shared_ptr<linux::DesktopLaunchSite> gdkLaunchSite();

} // namespace kestrova::platform::gtk

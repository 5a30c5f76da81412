// Which display servers the GTK backend tries, and in which order.
#pragma once

#include <string_view>
#include <vector>

namespace kestrova::platform::gtk {

enum class DisplayServer { x11, wayland };

// X11 first (directly or through Xwayland): only there can a window be centred and kept out of
// the taskbar. A GDK_BACKEND that names x11 or wayland sets the order instead, as GTK reads it
// ("wayland", "wayland,x11", "*" for the rest in our order); names of backends we cannot draw on
// are passed over, and a setting that leaves nothing gives our order.
std::vector<DisplayServer> displayServersToTry(std::string_view gdkBackend);

// The backend's name as GDK knows it.
const char* gdkBackendName(DisplayServer server);

} // namespace kestrova::platform::gtk

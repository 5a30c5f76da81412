// Which display servers the GTK backend tries, and in which order.
#pragma once

#include <string_view>
#include <vector>

namespace kestrova::platform::linux {

enum class DisplayServer { x11, wayland };

// Both, X11 first (directly or through Xwayland): only there can a window be centred and kept
// out of the taskbar. The backends a GDK_BACKEND names come first, in its order ("wayland",
// "wayland,x11", "*" for the rest in our order); the other one follows, as a window on either
// beats none. Names of backends we cannot draw on are passed over.
std::vector<DisplayServer> displayServersToTry(std::string_view gdkBackend);

// The backend's name as GDK knows it.
const char* gdkBackendName(DisplayServer server);

} // namespace kestrova::platform::linux

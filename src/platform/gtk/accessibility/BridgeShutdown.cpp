#include "platform/gtk/accessibility/BridgeShutdown.h"

#include <atk-bridge.h>

namespace kestrova::platform::gtk {

void shutDownAccessibilityBridge() { atk_bridge_adaptor_cleanup(); }

} // namespace kestrova::platform::gtk

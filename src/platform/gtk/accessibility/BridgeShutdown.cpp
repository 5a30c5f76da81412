#include "platform/gtk/accessibility/BridgeShutdown.h"

#include <atk-bridge.h>
#include <glib.h>

namespace kestrova::platform::gtk {

void shutDownAccessibilityBridge() {
    // The bridge of Debian 13 (at-spi2-atk 2.56) lets go, as it ends, of accessibles that their
    // widgets have already finalized, and GObject says so once for each on standard error. The
    // process ends the instant after and nothing is left undone, so those lines, which an installer
    // reading our output would take for a fault, are not written.
    const guint quiet = g_log_set_handler("GLib-GObject", G_LOG_LEVEL_CRITICAL,
                                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    atk_bridge_adaptor_cleanup();
    g_log_remove_handler("GLib-GObject", quiet);
}

} // namespace kestrova::platform::gtk

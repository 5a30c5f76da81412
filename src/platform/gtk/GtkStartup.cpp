#include "platform/gtk/GtkStartup.h"

#include <gio/gio.h>

namespace kestrova::platform::gtk {

GtkStartup::GtkStartup(const char* gdkBackend, const AccessibilityBusChoice& accessibilityBus,
                       std::vector<TextSample> firstWindowTexts) {
    backend_.emplace("GDK_BACKEND", gdkBackend, StartupVariable::Mode::always);
    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice.
    noGl_.emplace("GDK_GL", "disable");
    // GIO keeps the file system it chose first for the life of the process.
    localFilesOnly_.emplace("GIO_USE_VFS", "local");
    // The bridge waits for its bus without a bound; it only ever gets one that has just answered.
    if (accessibilityBus.withoutBridge) {
        accessibilityBus_.emplace("NO_AT_BRIDGE", "1", StartupVariable::Mode::always);
    } else if (accessibilityBus.address) {
        accessibilityBus_.emplace("AT_SPI_BUS_ADDRESS", accessibilityBus.address->c_str(), StartupVariable::Mode::always);
    }
    fonts_ = std::make_unique<FontWarmUp>(std::move(firstWindowTexts));
}

void GtkStartup::finish() {
    if (fonts_) {
        fonts_->adopt();
        fonts_.reset();
    }
    // Chosen now if nothing has yet, so that later file operations stay local too.
    g_vfs_get_default();
    localFilesOnly_.reset();
    accessibilityBus_.reset();
    noGl_.reset();
    backend_.reset();
}

} // namespace kestrova::platform::gtk

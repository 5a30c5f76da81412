#include "platform/gtk/GtkStartup.h"

#include <gio/gio.h>

namespace kestrova::platform::gtk {

GtkStartup::GtkStartup(const char* gdkBackend, std::vector<TextSample> firstWindowTexts) {
    backend_.emplace("GDK_BACKEND", gdkBackend, StartupVariable::Mode::always);
    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice.
    noGl_.emplace("GDK_GL", "disable");
    // GIO keeps the file system it chose first for the life of the process.
    localFilesOnly_.emplace("GIO_USE_VFS", "local");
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
    noGl_.reset();
    backend_.reset();
}

} // namespace kestrova::platform::gtk

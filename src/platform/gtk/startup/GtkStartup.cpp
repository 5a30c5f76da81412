#include "platform/gtk/startup/GtkStartup.h"

#include "platform/gtk/startup/AccessibilityBus.h"
#include "platform/linux/bus/SessionBus.h"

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

void GtkStartup::boundTheBuses(const AnsweredDisplayServer& display, DisplayServer server) {
    const bool sessionBusSilent = sessionBusIsSilent();
    const bool accessibilityBusSilent = accessibilityBusIsSilent(display, server, sessionBusSilent);
    if (!sessionBusSilent && !accessibilityBusSilent) return;
    // The environment changes only while no other thread runs, so the fonts are waited for: a
    // bus has just taken seconds, beside which they cost nothing.
    if (fonts_) fonts_->join();
    if (sessionBusSilent) refuseSilentSessionBus();
    // A window without accessibility beats none.
    if (accessibilityBusSilent) withoutBridge_.emplace("NO_AT_BRIDGE", "1", StartupVariable::Mode::always);
}

void GtkStartup::finish() {
    if (fonts_) {
        fonts_->adopt();
        fonts_.reset();
    }
    // Chosen now if nothing has yet, so that later file operations stay local too.
    g_vfs_get_default();
    localFilesOnly_.reset();
    withoutBridge_.reset();
    noGl_.reset();
    backend_.reset();
}

} // namespace kestrova::platform::gtk

#include "platform/gtk/startup/GtkStartup.h"

#include "platform/gtk/startup/StartupVariable.h"
#include "platform/linux/bus/SessionBus.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace kestrova::platform::gtk {
namespace {

// A bus that has answered the launcher's start goes through its handshake in a millisecond, or a
// few tens on a loaded machine.
constexpr std::chrono::milliseconds displayNamedBusShare{250};

} // namespace

GtkStartup::GtkStartup() {
    // GDK would unset these inside gtk_init, while the font threads read the environment. The
    // programs we start never get them (variablesNotToInherit).
    startupId_ = takeStartupVariable("DESKTOP_STARTUP_ID", false);
    activationToken_ = takeStartupVariable("XDG_ACTIVATION_TOKEN", false);
    // GDK reads the caller's GDK_BACKEND as well and would refuse a backend it does not name:
    // the one chosen is given by gdk_set_allowed_backends alone.
    callersBackend_ = takeStartupVariable("GDK_BACKEND", true).value_or("");
    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice.
    setStartupVariable("GDK_GL", "disable");
    // GIO keeps the file system it chose first for the life of the process.
    setStartupVariable("GIO_USE_VFS", "local");
}

void GtkStartup::boundTheBuses() {
    // The bus that the display names can only be asked about once the display has answered.
    busBudget_.keepBack(displayNamedBusShare);
    if (sessionBusIsUnusable(busBudget_)) refuseSessionBus();
    accessibility_.emplace(busBudget_);
    // A window without accessibility beats none. Decided now as well, since after a display
    // probe left behind nothing may be written.
    bridgeTurnedOff_ = accessibility_->unusableWithoutDisplay();
    if (bridgeTurnedOff_) setStartupVariable("NO_AT_BRIDGE", "1", StartupVariableMode::always);
}

void GtkStartup::boundTheAccessibilityBus(const AnsweredDisplayServer& display, DisplayServer server,
                                          bool probeLeftBehind) {
    busBudget_.keepBack({});
    if (probeLeftBehind || !accessibility_) return;
    const bool unusable = accessibility_->unusable(display, server);
    if (unusable == bridgeTurnedOff_) return;
    bridgeTurnedOff_ = unusable;
    if (unusable) {
        setStartupVariable("NO_AT_BRIDGE", "1", StartupVariableMode::always);
    } else {
        restoreStartupVariable("NO_AT_BRIDGE");
    }
}

void GtkStartup::prepareFonts(std::vector<TextSample> firstWindowTexts) {
    fonts_ = std::make_unique<FontWarmUp>(std::move(firstWindowTexts));
}

void GtkStartup::handOverStartupNotification(GdkDisplay* display) const {
    // As GDK takes them from the environment: on X11 the startup id, valid UTF-8 only; on
    // Wayland the activation token, else the startup id.
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        if (startupId_ && !startupId_->empty() && g_utf8_validate(startupId_->c_str(), -1, nullptr)) {
            gdk_x11_display_set_startup_notification_id(display, startupId_->c_str());
        }
        return;
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        if (const auto& token = activationToken_ ? activationToken_ : startupId_) {
            gdk_wayland_display_set_startup_notification_id(display, token->c_str());
        }
    }
#endif
}

void GtkStartup::finish() {
    if (!fonts_) return;
    fonts_->adopt();
    fonts_.reset();
}

} // namespace kestrova::platform::gtk

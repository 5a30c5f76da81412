#include "platform/gtk/startup/GtkStartup.h"

#include "platform/linux/environment/StartupVariable.h"
#include "platform/linux/bus/SessionBus.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstddef>

namespace kestrova::platform::gtk {
namespace {

// A bus that has answered the launcher's start goes through its handshake in a millisecond, or a
// few tens on a loaded machine.
constexpr std::chrono::milliseconds displayNamedBusShare{250};

// A Wayland message is at most 4096 bytes, its 8-byte header included, and a longer one breaks
// the connection, after which GDK's waits on it spin. The requests that carry the token
// (xdg_activation_v1.activate, gtk_surface1.request_focus) add its length, its NUL with padding
// to four bytes, and an object: 4079 bytes would just fit. 4000 leaves room; tokens are a few
// tens of bytes. X11 carries any length the environment can hold (128 KiB a variable): the
// startup message goes in pieces of 20 bytes, the property in one request of up to 256 KiB.
constexpr std::size_t longestWaylandToken = 4000;

} // namespace

GtkStartup::GtkStartup() {
    // GDK would unset these inside gtk_init, while the font threads read the environment. The
    // programs we start never get them (variablesNotToInherit).
    startupId_ = linux::takeStartupVariable("DESKTOP_STARTUP_ID", false);
    if (!startupId_) startupId_ = linux::variableAtStart("DESKTOP_STARTUP_ID");
    activationToken_ = linux::takeStartupVariable("XDG_ACTIVATION_TOKEN", false);
    // GDK reads the caller's GDK_BACKEND as well and would refuse a backend it does not name:
    // the one chosen is given by gdk_set_allowed_backends alone.
    callersBackend_ = linux::takeStartupVariable("GDK_BACKEND", true).value_or("");
    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice.
    linux::setStartupVariable("GDK_GL", "disable");
    // GIO keeps the file system it chose first for the life of the process.
    linux::setStartupVariable("GIO_USE_VFS", "local");
}

void GtkStartup::boundTheBuses() {
    // The bus that the display names can only be asked about once the display has answered.
    busBudget_.keepBack(displayNamedBusShare);
    if (linux::sessionBusIsUnusable(busBudget_)) linux::refuseSessionBus();
    accessibility_.emplace(busBudget_);
    // A window without accessibility beats none. Decided now as well, since after a display
    // probe left behind nothing may be written.
    bridgeTurnedOff_ = accessibility_->unusableWithoutDisplay();
    if (bridgeTurnedOff_) linux::setStartupVariable("NO_AT_BRIDGE", "1", linux::StartupVariableMode::always);
}

void GtkStartup::boundTheAccessibilityBus(const linux::AnsweredDisplayServer& display, linux::DisplayServer server,
                                          bool probeLeftBehind) {
    busBudget_.keepBack({});
    if (probeLeftBehind || !accessibility_) return;
    const bool unusable = accessibility_->unusable(display, server);
    if (unusable == bridgeTurnedOff_) return;
    bridgeTurnedOff_ = unusable;
    if (unusable) {
        linux::setStartupVariable("NO_AT_BRIDGE", "1", linux::StartupVariableMode::always);
    } else {
        linux::restoreStartupVariable("NO_AT_BRIDGE");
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
        // One too long to send is dropped: the window shows as without one. GDK took the startup
        // id when it was loaded, so it is given what to use, or nothing, in every case.
        const auto fits = [](const std::optional<std::string>& token) {
            return token && token->size() <= longestWaylandToken;
        };
        const char* given = nullptr;
        if (fits(activationToken_)) {
            given = activationToken_->c_str();
        } else if (fits(startupId_) && g_utf8_validate(startupId_->c_str(), -1, nullptr)) {
            given = startupId_->c_str();
        }
        gdk_wayland_display_set_startup_notification_id(display, given);
    }
#endif
}

void GtkStartup::finish() {
    if (!fonts_) return;
    fonts_->adopt();
    fonts_.reset();
}

} // namespace kestrova::platform::gtk

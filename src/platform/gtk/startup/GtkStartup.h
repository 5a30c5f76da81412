// What the GTK backend sets up for itself while it starts: the backend chosen given to GDK alone,
// whatever the caller's GDK_BACKEND says; no GL probe while GDK chooses its visuals, since the
// windows draw with cairo alone; GIO's local file system only, so that GTK's start activates no
// D-Bus service (the gvfs daemons): the presenter reads and shows local files only, and revealing
// files asks the file manager over D-Bus itself and needs none of it. The session bus and the
// accessibility bus are probed first, together within one bound: one that does not go through its
// handshake in time is taken as none (no bridge, no session bus) instead of holding gtk_init for
// good. Then the fonts of the first window are prepared on threads of their own. The programs the
// presenter launches get the environment as it was found.
#pragma once

#include "platform/linux/bus/AccessibilityBus.h"
#include "platform/linux/display/DisplayServerChoice.h"
#include "platform/linux/display/DisplayServerProbe.h"
#include "platform/linux/environment/EnvironmentRule.h"
#include "platform/gtk/startup/FontWarmUp.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;

namespace kestrova::platform::gtk {

// The steps in their order; each writes the environment only as EnvironmentRule.h says.
class GtkStartup {
public:
    // Call first, before any thread: takes the startup notification's token and the caller's
    // GDK_BACKEND out of the environment and sets the variables of the start.
    GtkStartup();
    ~GtkStartup() { finish(); }
    GtkStartup(const GtkStartup&) = delete;
    GtkStartup& operator=(const GtkStartup&) = delete;

    // The caller's GDK_BACKEND, which orders the display servers to try; empty without one.
    const std::string& callersBackend() const { return callersBackend_; }

    // Probes the buses that gtk_init would wait on without a bound, and takes one that is not
    // usable as none, as far as that can be known without a display. Call before the display
    // probe.
    void boundTheBuses();

    // Probes the accessibility bus again where the display that answered for `server` names it.
    // Call after the display probe, with whether a probe was left behind: then what was found
    // without the display stands.
    void boundTheAccessibilityBus(const linux::AnsweredDisplayServer& display, linux::DisplayServer server, bool probeLeftBehind);

    // Starts preparing the fonts of the first window on threads of their own. The environment is
    // not written from here on.
    void prepareFonts(std::vector<TextSample> firstWindowTexts);

    // Hands the startup notification's token to GDK, which would have taken it from the
    // environment inside gtk_init. Call once the display is open.
    void handOverStartupNotification(GdkDisplay* display) const;

    // Hands the prepared fonts to this (the main) thread. Call before the first window lays out
    // its texts; later calls do nothing.
    void finish();

private:
    std::string callersBackend_;
    std::optional<std::string> startupId_;
    std::optional<std::string> activationToken_;
    // Every bus of the start together; the accessibility check holds on to it.
    linux::BusBudget busBudget_{linux::busAnswerBound};
    std::optional<linux::AccessibilityBusCheck> accessibility_;
    bool bridgeTurnedOff_ = false;
    std::unique_ptr<FontWarmUp> fonts_;
};

} // namespace kestrova::platform::gtk

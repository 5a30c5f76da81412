// What the GTK backend sets up for itself only while it starts, and undoes when the first window
// is about to show: GDK_BACKEND naming the backend chosen, whatever the caller's says; no GL probe
// while GDK chooses its visuals, since our windows draw with cairo alone; GIO's local file system
// only, so that GTK's start activates no D-Bus service (the gvfs daemons): we read and show local
// files only, and revealing files asks the file manager over D-Bus itself and needs none of it.
// Meanwhile the fonts of the first window are prepared on a second thread, and the session bus and
// the accessibility bus are probed on this one: one that does not answer is taken as none (no
// bridge, no session bus) instead of holding gtk_init for good. The environment is as we found it
// again before anything is launched.
#pragma once

#include "platform/gtk/startup/DisplayServerChoice.h"
#include "platform/gtk/startup/DisplayServerProbe.h"
#include "platform/gtk/fonts/FontWarmUp.h"
#include "platform/gtk/startup/StartupVariable.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {

class GtkStartup {
public:
    // Call before GTK connects to the display, with the GDK backend chosen for it.
    GtkStartup(const char* gdkBackend, std::vector<TextSample> firstWindowTexts);
    ~GtkStartup() { finish(); }
    GtkStartup(const GtkStartup&) = delete;
    GtkStartup& operator=(const GtkStartup&) = delete;

    // Probes the buses that gtk_init would wait on without a bound, while the fonts are being
    // prepared, and takes a silent one as none. Call once, before gtk_init; `display` is the
    // connection that answered for `server`.
    void boundTheBuses(const AnsweredDisplayServer& display, DisplayServer server);

    // Hands the prepared fonts to this (the main) thread and restores the environment. Call
    // before the first window lays out its texts; later calls do nothing.
    void finish();

private:
    std::optional<StartupVariable> backend_;
    std::optional<StartupVariable> noGl_;
    std::optional<StartupVariable> localFilesOnly_;
    std::optional<StartupVariable> withoutBridge_;
    // Started after the variables are set and ended before they are removed: the environment
    // never changes while the thread reads it.
    std::unique_ptr<FontWarmUp> fonts_;
};

} // namespace kestrova::platform::gtk

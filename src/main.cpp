// The program's entry: the presenter on the GTK 3 backend with the desktop workspace.
#include "app/ApplicationIcon.h"
#include "app/UpdatePresenterMain.h"
#include "platform/Process.h"
#include "platform/linux/workspace/DesktopWorkspace.h"
#include "platform/gtk/application/GdkLaunchSite.h"
#include "platform/gtk/application/GtkBackend.h"
#include "platform/linux/bus/SessionBus.h"
#include "ui/WindowFonts.h"

#include <memory>
#include <string_view>
#include <vector>

namespace {

// What the start opens at most at once: the display's connections and its probe, the buses'
// probes, the main loop's and the font threads' wakeups, font files, the session files. GLib ends
// the process with a core where it cannot make a wakeup; short of these there is no window to show.
constexpr int descriptorsForTheStart = 16;

} // namespace

int main(int argc, char** argv) {
    // Before anything is started, by a thread or as a program.
    kestrova::platform::prepareSignals();
    // Before anything is opened, so that nothing takes the number of a closed standard stream.
    kestrova::platform::prepareStandardStreams();
    // Before any thread, and before GTK's accessibility bridge looks for a bus.
    kestrova::platform::linux::refuseSessionBusAutolaunch();
    const std::vector<std::string_view> arguments(argv, argv + argc);
    kestrova::app::UpdatePresenterMain::main(arguments, [] {
        // Before GLib makes its first wakeup.
        if (!kestrova::platform::fileDescriptorsAreFree(descriptorsForTheStart)) {
            kestrova::platform::writeToStandardError("Too few free file descriptors to show the window.\n");
            kestrova::platform::exitProcess(0);
        }
        auto icon = std::make_shared<const kestrova::platform::Image>(kestrova::app::applicationIcon());
        // Versions of a typical length: any in the footer use the same fonts as these.
        return kestrova::platform::gtk::makeGtkApplication(std::move(icon),
                                                      std::make_unique<kestrova::platform::linux::DesktopWorkspace>(
                                                          kestrova::platform::gtk::gdkLaunchSite()),
                                                      kestrova::ui::windowTextSamples("1.2.0", "1.3.0"));
    });
    return 0;
}

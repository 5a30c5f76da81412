// The GTK 3 backend of the platform layer, on X11.
// [X] X11 only, whatever GDK would otherwise pick
// [X] the C library's locale is left as the program set it, but for the character type that
//     text rendering and input need
// [X] a quick start: no GL probe, our plain theme where the desktop names none, and the font
//     configuration read on a second thread while GTK connects to the display
// [X] one program name for desktops (WM_CLASS, application id), that of the desktop entry
#include "platform/gtk/GtkBackend.h"

#include "platform/gtk/GtkBackendApplication.h"
#include "platform/gtk/PlainTheme.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <clocale>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace kestrova::platform {
namespace {

constexpr const char* programName = "KestrovaUpdatePresenter";

bool openDisplay() {
    gdk_set_allowed_backends("x11");
    // gtk_init would set every locale category from the environment, and a decimal comma in
    // LC_NUMERIC would change how the rest of the program formats numbers.
    gtk_disable_setlocale();
    std::setlocale(LC_CTYPE, "");
    gtk::makePlainThemeTheDefault();

    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice; our windows draw with cairo alone. The
    // variable is ours only while GTK starts, so the applications we launch inherit the
    // environment as we found it.
    const char* previous = g_getenv("GDK_GL");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    if (!saved) g_setenv("GDK_GL", "disable", TRUE);

    // Reading the font configuration takes about as long as connecting to the display, and the
    // first text layout would wait for it. The thread ends before the environment changes again.
    std::thread fontConfiguration;
    try {
        fontConfiguration = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // Without a second thread the first text layout reads the configuration itself.
    }
    const bool opened = gtk_init_check(nullptr, nullptr);
    if (fontConfiguration.joinable()) fontConfiguration.join();

    if (!saved) g_unsetenv("GDK_GL");
    return opened;
}

} // namespace

std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace) {
    // Desktops match our window to the installed desktop entry of this name (WM_CLASS on X11,
    // the application id on Wayland), whatever name the program was started by.
    g_set_prgname(programName);
    gdk_set_program_class(programName);
    const bool hasDisplay = openDisplay();
    return std::make_unique<gtk::GtkBackendApplication>(hasDisplay, std::move(icon), std::move(workspace));
}

} // namespace kestrova::platform

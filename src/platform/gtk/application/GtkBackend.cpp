#include "platform/gtk/application/GtkBackend.h"

#include "platform/linux/display/DisplayServerChoice.h"
#include "platform/linux/display/DisplayServerProbe.h"
#include "platform/gtk/application/GtkBackendApplication.h"
#include "platform/gtk/startup/GtkStartup.h"
#include "platform/gtk/look/PlainTheme.h"

#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

constexpr const char* programName = "KestrovaUpdatePresenter";

// A local display answers the connection in well under a millisecond, a display forwarded over
// a slow network or a server busy starting a session within a second or two. Past this the
// display is taken as gone: an installer waiting for us then sees us end within these seconds.
constexpr std::chrono::milliseconds displayAnswerBound{5000};

// The first display server in the order to try that answers, with its probing connection.
// `leftBehind` tells that a probe that did not answer is still waiting for its server.
std::optional<linux::DisplayServer> answeringDisplayServer(const std::string& callersBackend,
                                                    std::unique_ptr<linux::AnsweredDisplayServer>& connection,
                                                    bool& leftBehind) {
    for (const linux::DisplayServer server : linux::displayServersToTry(callersBackend)) {
        linux::DisplayProbe probe = linux::probeDisplayServer(server, displayAnswerBound);
        leftBehind = leftBehind || probe.leftBehind;
        connection = std::move(probe.answered);
        if (connection) return server;
    }
    return std::nullopt;
}

bool openDisplay(std::unique_ptr<GtkStartup>& startup, std::vector<TextSample> firstWindowTexts) {
    // gtk_init would set every locale category from the environment, and a decimal comma in
    // LC_NUMERIC would change how the rest of the program formats numbers.
    gtk_disable_setlocale();
    std::setlocale(LC_CTYPE, "");

    // The environment's writes first, while this is the only thread (EnvironmentRule.h).
    startup = std::make_unique<GtkStartup>();
    startup->boundTheBuses();

    // GDK would connect without a bound, so a server that never answers must be found out first.
    std::unique_ptr<linux::AnsweredDisplayServer> probe;
    bool probeLeftBehind = false;
    const std::optional<linux::DisplayServer> server = answeringDisplayServer(startup->callersBackend(), probe, probeLeftBehind);
    if (!server) return false;
    gdk_set_allowed_backends(linux::gdkBackendName(*server));
    gtk::makePlainThemeTheDefault();
    startup->boundTheAccessibilityBus(*probe, *server, probeLeftBehind);
    // After the locale is set (the font threads take the text language from it) and the last
    // write to the environment.
    startup->prepareFonts(std::move(firstWindowTexts));
    if (!gtk_init_check(nullptr, nullptr)) return false;
    startup->handOverStartupNotification(gdk_display_get_default());
    return true;
}

} // namespace
} // namespace kestrova::platform::gtk

namespace kestrova::platform::gtk {

std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace,
                                                std::vector<TextSample> firstWindowTexts) {
    // Desktops match our window to the installed desktop entry of this name (WM_CLASS on X11,
    // the application id on Wayland), whatever name the program was started by.
    g_set_prgname(gtk::programName);
    std::unique_ptr<gtk::GtkStartup> startup;
    const gtk::DisplayAtStart display = gtk::openDisplay(startup, std::move(firstWindowTexts))
                                            ? gtk::DisplayAtStart::opened
                                            : gtk::DisplayAtStart::none;
    // GTK's start replaces the class with the program name, its first letter in upper case (the
    // same here): a class set before it would be dropped without being freed.
    gdk_set_program_class(gtk::programName);
    return std::make_unique<gtk::GtkBackendApplication>(display, std::move(icon), std::move(workspace),
                                                        std::move(startup));
}

} // namespace kestrova::platform::gtk

#include "platform/gtk/startup/GtkBackend.h"

#include "platform/gtk/startup/DisplayServerChoice.h"
#include "platform/gtk/startup/DisplayServerProbe.h"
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
std::optional<DisplayServer> answeringDisplayServer(std::unique_ptr<AnsweredDisplayServer>& connection) {
    const char* backend = g_getenv("GDK_BACKEND");
    for (const DisplayServer server : displayServersToTry(backend ? backend : "")) {
        connection = probeDisplayServer(server, displayAnswerBound);
        if (connection) return server;
    }
    return std::nullopt;
}

bool openDisplay(std::unique_ptr<GtkStartup>& startup, std::vector<TextSample> firstWindowTexts) {
    // gtk_init would set every locale category from the environment, and a decimal comma in
    // LC_NUMERIC would change how the rest of the program formats numbers.
    gtk_disable_setlocale();
    std::setlocale(LC_CTYPE, "");

    // GDK would connect without a bound, so a server that never answers must be found out first.
    std::unique_ptr<AnsweredDisplayServer> probe;
    const std::optional<DisplayServer> server = answeringDisplayServer(probe);
    if (!server) return false;
    const char* backend = gdkBackendName(*server);
    gdk_set_allowed_backends(backend);
    gtk::makePlainThemeTheDefault();
    // After the locale is set (the font thread takes the text language from it) and before GTK
    // starts: the variables of the start and the font thread. GDK reads the user's GDK_BACKEND as
    // well and would refuse a backend it does not name, so that is one of the variables.
    startup = std::make_unique<GtkStartup>(backend, std::move(firstWindowTexts));
    startup->boundTheBuses(*probe, *server);
    return gtk_init_check(nullptr, nullptr);
}

} // namespace
} // namespace kestrova::platform::gtk

namespace kestrova::platform {

std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace,
                                                std::vector<TextSample> firstWindowTexts) {
    // Desktops match our window to the installed desktop entry of this name (WM_CLASS on X11,
    // the application id on Wayland), whatever name the program was started by.
    g_set_prgname(gtk::programName);
    std::unique_ptr<gtk::GtkStartup> startup;
    const bool hasDisplay = gtk::openDisplay(startup, std::move(firstWindowTexts));
    // GTK's start replaces the class with the program name, its first letter in upper case (the
    // same here): a class set before it would be dropped without being freed.
    gdk_set_program_class(gtk::programName);
    return std::make_unique<gtk::GtkBackendApplication>(hasDisplay, std::move(icon), std::move(workspace),
                                                        std::move(startup));
}

} // namespace kestrova::platform

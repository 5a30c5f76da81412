// The GTK 3 backend of the platform layer, on X11 or Wayland.
// [X] X11 first, Wayland when no X display answers or GDK_BACKEND asks for it
// [X] a display that accepts the connection and never answers counts as no display after
//     displayAnswerBound, instead of holding the program before its loop for good
// [X] the C library's locale is left as the program set it, but for the character type that
//     text rendering and input need
// [X] a quick start: no GL probe, our plain theme where the desktop names none, and the font
//     configuration read on a second thread while GTK connects to the display
// [X] one program name for desktops (WM_CLASS, application id), that of the desktop entry
#include "platform/gtk/GtkBackend.h"

#include "platform/gtk/DisplayServerChoice.h"
#include "platform/gtk/DisplayServerProbe.h"
#include "platform/gtk/GtkBackendApplication.h"
#include "platform/gtk/PlainTheme.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace kestrova::platform::gtk {
namespace {

constexpr const char* programName = "KestrovaUpdatePresenter";

// A local display answers the connection in well under a millisecond, a display forwarded over
// a slow network or a server busy starting a session within a second or two. Past this the
// display is taken as gone: an installer waiting for us then sees us end within these seconds.
constexpr std::chrono::milliseconds displayAnswerBound{5000};

// An environment variable set to our value while GTK starts, then put back as we found it, so
// that the applications we launch inherit the environment unchanged.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* previous = g_getenv(name)) previous_ = previous;
        g_setenv(name, value, TRUE);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() {
        if (previous_) {
            g_setenv(name_, previous_->c_str(), TRUE);
        } else {
            g_unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The first display server in the order to try that answers, with its probing connection.
std::optional<DisplayServer> answeringDisplayServer(std::unique_ptr<AnsweredDisplayServer>& connection) {
    const char* backend = g_getenv("GDK_BACKEND");
    for (const DisplayServer server : displayServersToTry(backend ? backend : "")) {
        connection = probeDisplayServer(server, displayAnswerBound);
        if (connection) return server;
    }
    return std::nullopt;
}

bool openDisplay() {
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
    // GDK reads the user's GDK_BACKEND as well and would refuse a backend it does not name.
    const ScopedVariable chosenBackend("GDK_BACKEND", backend);
    gtk::makePlainThemeTheDefault();

    // Choosing a visual for GL loads the GL driver and costs tens of milliseconds and megabytes
    // wherever the X server has no cached choice; our windows draw with cairo alone.
    std::optional<ScopedVariable> noGl;
    if (!g_getenv("GDK_GL")) noGl.emplace("GDK_GL", "disable");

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
    return opened;
}

} // namespace
} // namespace kestrova::platform::gtk

namespace kestrova::platform {

std::unique_ptr<Application> makeGtkApplication(std::shared_ptr<const Image> icon,
                                                std::unique_ptr<Workspace> workspace) {
    // Desktops match our window to the installed desktop entry of this name (WM_CLASS on X11,
    // the application id on Wayland), whatever name the program was started by.
    g_set_prgname(gtk::programName);
    gdk_set_program_class(gtk::programName);
    const bool hasDisplay = gtk::openDisplay();
    return std::make_unique<gtk::GtkBackendApplication>(hasDisplay, std::move(icon), std::move(workspace));
}

} // namespace kestrova::platform

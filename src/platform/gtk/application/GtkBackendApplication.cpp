/*
 * Runs the application on GTK: it owns the main loop, keeps the settings that all windows share
 * and carries desktop changes to them. A change of text scale or contrast is first stored in
 * settings_, then applied to the style sheet, and only then told to the live window peers, so that
 * a peer finds the new values in place. Both ways to end, terminate and displayWasLost, remove the
 * accessibility bridge's socket and leave through exitProcess instead of quitting the loop.
 * Without a display the loop and the delegate calls still work, but no window is made.
 */
#include "platform/gtk/application/GtkBackendApplication.h"

#include "platform/Process.h"
#include "platform/gtk/accessibility/BridgeShutdown.h"
#include "platform/gtk/application/TerminationSignal.h"
#include "platform/gtk/look/ContrastPreference.h"
#include "platform/gtk/startup/DisplayLossWatch.h"
#include "platform/gtk/window/GtkWindowPeer.h"
#include "platform/gtk/look/StyleSheet.h"
#include "platform/gtk/look/TextScale.h"

#include <gtk/gtk.h>

#include <algorithm>


namespace kestrova::platform::gtk {

// The two callbacks are set even without a display; the desktop settings and the display watch
// need one, so they come after the early return.
GtkBackendApplication::GtkBackendApplication(DisplayAtStart displayAtStart, std::shared_ptr<const Image> icon,
                                             std::unique_ptr<Workspace> workspace, std::unique_ptr<GtkStartup> startup)
    : hasDisplay_(displayAtStart == DisplayAtStart::opened), startup_(std::move(startup)),
      settings_(std::make_shared<SharedWindowState>()), workspace_(std::move(workspace)) {
    settings_->icon = std::move(icon);
    // The fonts are needed first when a window lays out its texts to show: until then the font
    // thread may go on beside the building of the views.
    settings_->windowWillShow = [this] {
        if (startup_) startup_->finish();
    };
    settings_->windowWillBePlaced = [this] { fitTextScale(); };
    if (!hasDisplay_) return;
    followDesktopSettings();
    if (GdkDisplay* display = gdk_display_get_default()) watchForDisplayLoss(display, [this] { displayWasLost(); });
}

GtkBackendApplication::~GtkBackendApplication() {
    // The peers share settings_ and may outlive this object, while both callbacks capture it, so
    // they are cleared here. The signal handlers below carry the same pointer as their data.
    settings_->windowWillShow = nullptr;
    settings_->windowWillBePlaced = nullptr;
    if (hasDisplay_) {
        if (GdkScreen* screen = gdk_screen_get_default()) g_signal_handlers_disconnect_by_data(screen, this);
        if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
    }
    if (loop_) g_main_loop_unref(loop_);
}

void GtkBackendApplication::followDesktopSettings() {
    // GtkSettings sets the screen's resolution when it is made, so it comes first.
    GtkSettings* gtkSettings = gtk_settings_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    settings_->desktopTextScale = desktopTextScale(screen);
    // The fitted scale starts out as the desktop's; fitTextScale lowers it when a window needs
    // that.
    settings_->textScale = settings_->desktopTextScale;
    gnomeHighContrast_ = gnomeAsksForHighContrast();
    settings_->increasedContrast = gnomeHighContrast_ || themeAsksForHighContrast(gtkSettings);
    applyStyle();
    if (screen) {
        g_signal_connect(screen, "notify::resolution", G_CALLBACK(onResolutionChanged), this);
        g_signal_connect(screen, "monitors-changed", G_CALLBACK(onScreenGeometryChanged), this);
        g_signal_connect(screen, "size-changed", G_CALLBACK(onScreenGeometryChanged), this);
    }
    if (gtkSettings) g_signal_connect(gtkSettings, "notify::gtk-theme-name", G_CALLBACK(onThemeChanged), this);
}

void GtkBackendApplication::applyStyle() {
    applyAppearance(StyleChoice{settings_->increasedContrast, settings_->textScale});
}

void GtkBackendApplication::onResolutionChanged(GObject* screen, GParamSpec*, gpointer data) {
    auto* application = static_cast<GtkBackendApplication*>(data);
    const double scale = desktopTextScale(GDK_SCREEN(screen));
    // Compared with the desktop's scale, not the fitted one, which may be smaller without the
    // desktop having changed.
    if (scale == application->settings_->desktopTextScale) return;
    application->settings_->desktopTextScale = scale;
    application->fitTextScale();
}

void GtkBackendApplication::onScreenGeometryChanged(GObject*, gpointer data) {
    auto* application = static_cast<GtkBackendApplication*>(data);
    // The scale is fitted before the peers hear of the new screen, so they respond with the final
    // text size.
    application->fitTextScale();
    for (GtkWindowPeer* peer : application->livePeers()) peer->screenDidChange();
}

void GtkBackendApplication::fitTextScale() {
    // One scale for all windows, as the style sheet is the screen's: the one that fits them all.
    double scale = settings_->desktopTextScale;
    // With a desktop scale of 1.5 and peers that answer 1.5 and 1.2, the result is 1.2. Each peer
    // is asked about the desktop's scale, not the current one, so the scale can rise again once
    // the narrowest limit is gone.
    for (GtkWindowPeer* peer : livePeers()) scale = std::min(scale, peer->textScaleThatFits(settings_->desktopTextScale));
    if (scale == settings_->textScale) return;
    settings_->textScale = scale;
    applyStyle();
    for (GtkWindowPeer* peer : livePeers()) peer->textScaleDidChange();
}

void GtkBackendApplication::onThemeChanged(GObject* settings, GParamSpec*, gpointer data) {
    auto* application = static_cast<GtkBackendApplication*>(data);
    // GNOME's setting was read once at the start. If it asked for high contrast, no theme change
    // switches that off.
    const bool increased = application->gnomeHighContrast_ || themeAsksForHighContrast(GTK_SETTINGS(settings));
    if (increased == application->settings_->increasedContrast) return;
    application->settings_->increasedContrast = increased;
    application->applyStyle();
    for (GtkWindowPeer* peer : application->livePeers()) peer->appearanceDidChange();
}

void GtkBackendApplication::setActivationPolicy(ActivationPolicy policy) {
    if (policy == settings_->activationPolicy) return;
    // Stored before the peers are told, and kept in the shared settings, so that windows made
    // later find it too.
    settings_->activationPolicy = policy;
    for (GtkWindowPeer* peer : livePeers()) peer->activationPolicyDidChange();
}

// Held weakly: the caller keeps the delegate alive, and once it is gone its calls are skipped.
void GtkBackendApplication::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void GtkBackendApplication::run() {
    // The loop stays set from the first call on, so a nested or second call returns at once.
    if (loop_) return;
    loop_ = g_main_loop_new(nullptr, FALSE);
    if (hasDisplay_) takeTerminationSignalOnMainLoop();
    // Queued before the loop starts, so the delegate's launch call already runs inside it. The
    // default priority puts it ahead of GTK's redraws and ordinary idle work.
    g_idle_add_full(G_PRIORITY_DEFAULT, finishLaunching, this, nullptr);
    g_main_loop_run(loop_);
}

gboolean GtkBackendApplication::finishLaunching(gpointer data) {
    auto* application = static_cast<GtkBackendApplication*>(data);
    // The delegate hears of the launch at most once, and not when termination has already begun.
    if (!application->launched_ && !application->terminating_) {
        application->launched_ = true;
        if (const auto delegate = application->delegate_.lock()) delegate->applicationDidFinishLaunching();
    }
    return G_SOURCE_REMOVE;
}

void GtkBackendApplication::terminate() {
    if (terminating_) return;
    // Set before the delegate is called, so that a terminate request from within
    // applicationWillTerminate returns at once instead of recursing.
    terminating_ = true;
    if (const auto delegate = delegate_.lock()) delegate->applicationWillTerminate();
    // The last changes (a final opacity, a hidden window) reach the X server before we go.
    if (hasDisplay_) {
        if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    }
    shutDownAccessibilityBridge();
    exitProcess(0);
}

void GtkBackendApplication::displayWasLost() {
    // Nothing can be drawn or faded any more, so the process ends here, without the terminate
    // request. Once success has been recorded the run has done what it was for.
    const auto delegate = delegate_.lock();
    // A delegate that is already gone counts as unfinished, which gives exit code 1.
    const bool finished = delegate && delegate->applicationHasFinishedItsWork();
    shutDownAccessibilityBridge();
    exitProcess(finished ? 0 : 1);
}

void GtkBackendApplication::activateIgnoringOtherApps() {
    for (GtkWindowPeer* peer : livePeers()) {
        if (peer->isOnScreen()) peer->activate();
    }
}

void GtkBackendApplication::requestUserAttention(AttentionRequest) {
    for (GtkWindowPeer* peer : livePeers()) {
        if (peer->isOnScreen()) peer->requestAttention();
    }
}

std::shared_ptr<const Image> GtkBackendApplication::applicationIconImage() const { return settings_->icon; }

// The caller owns the window, and windows_ only observes it. Style mask, backing store and
// deferral have no effect here.
std::shared_ptr<Window> GtkBackendApplication::makeWindow(Rect contentRect, WindowStyleMask, BackingStore, Deferral) {
    if (!hasDisplay_) return nullptr;
    auto window = std::make_shared<Window>(contentRect, std::make_unique<GtkWindowPeer>(settings_));
    windows_.push_back(window);
    return window;
}

// The pointers own nothing: each lock ends with its pass of the loop, so a peer lasts only as long
// as someone else holds its window. Use the list at once and do not store it. Expired entries are
// dropped first, which keeps windows_ from growing with every window ever made.
std::vector<GtkWindowPeer*> GtkBackendApplication::livePeers() {
    std::vector<GtkWindowPeer*> peers;
    std::erase_if(windows_, [](const std::weak_ptr<Window>& window) { return window.expired(); });
    for (const auto& weak : windows_) {
        // The cast holds because makeWindow, which fills windows_, gives each window a
        // GtkWindowPeer.
        if (const auto window = weak.lock()) peers.push_back(&static_cast<GtkWindowPeer&>(window->peer()));
    }
    return peers;
}

} // namespace kestrova::platform::gtk

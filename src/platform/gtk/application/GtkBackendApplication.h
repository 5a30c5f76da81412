// The application object of the GTK 3 backend: GLib's main loop and the desktop's services, on
// X11 or Wayland. What it does with each request is listed in ../Honoured.md.
#pragma once

#include "platform/application/Application.h"
#include "platform/gtk/binding/SharedWindowState.h"
#include "platform/linux/mainloop/GLibMainQueue.h"
#include "platform/linux/mainloop/GLibRunLoop.h"
#include "platform/linux/process/ProcessEndWatcher.h"
#include "platform/gtk/startup/GtkStartup.h"

#include <glib-object.h>

#include <memory>
#include <vector>

namespace kestrova::platform::gtk {

class GtkWindowPeer;

// Whether GTK opened a display at start; without one no window can be made.
enum class DisplayAtStart { opened, none };

class GtkBackendApplication final : public Application {
public:
    // `startup` is finished when the first window is about to show, or with the application.
    GtkBackendApplication(DisplayAtStart displayAtStart, std::shared_ptr<const Image> icon,
                          std::unique_ptr<Workspace> workspace, std::unique_ptr<GtkStartup> startup = nullptr);
    GtkBackendApplication(const GtkBackendApplication&) = delete;
    GtkBackendApplication& operator=(const GtkBackendApplication&) = delete;
    ~GtkBackendApplication() override;

    void setActivationPolicy(ActivationPolicy policy) override;
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override;
    void run() override;
    void terminate() override;
    void activateIgnoringOtherApps() override;
    void requestUserAttention(AttentionRequest request) override;
    std::shared_ptr<const Image> applicationIconImage() const override;

    std::shared_ptr<Window> makeWindow(Rect contentRect, WindowStyleMask styleMask, BackingStore backing,
                                       Deferral deferral) override;

    RunLoop& mainRunLoop() override { return runLoop_; }
    std::shared_ptr<MainQueue> mainQueue() override { return mainQueue_; }
    AnimationContext& animationContext() override { return animationContext_; }
    Workspace& workspace() override { return *workspace_; }
    ProcessWatcher& processWatcher() override { return processWatcher_; }
    const WallClock& wallClock() const override { return wallClock_; }

private:
    static gboolean finishLaunching(gpointer application);
    static void onResolutionChanged(GObject* screen, GParamSpec* property, gpointer application);
    static void onScreenGeometryChanged(GObject* screen, gpointer application);
    static void onThemeChanged(GObject* settings, GParamSpec* property, gpointer application);
    void followDesktopSettings();
    void applyStyle();
    // Sets the windows' text scale to the desktop's, limited to what lets every window fit.
    void fitTextScale();
    [[noreturn]] void displayWasLost();
    // The peers of the windows that still exist.
    std::vector<GtkWindowPeer*> livePeers();

    bool hasDisplay_;
    std::unique_ptr<GtkStartup> startup_;
    // GNOME's high-contrast setting as it was at start.
    bool gnomeHighContrast_ = false;
    std::shared_ptr<SharedWindowState> settings_;
    std::weak_ptr<ApplicationDelegate> delegate_;
    linux::GLibRunLoop runLoop_;
    std::shared_ptr<linux::GLibMainQueue> mainQueue_ = std::make_shared<linux::GLibMainQueue>();
    AnimationContext animationContext_{runLoop_};
    std::unique_ptr<Workspace> workspace_;
    linux::ProcessEndWatcher processWatcher_;
    SystemWallClock wallClock_;
    std::vector<std::weak_ptr<Window>> windows_;
    GMainLoop* loop_ = nullptr;
    bool launched_ = false;
    bool terminating_ = false;
};

} // namespace kestrova::platform::gtk

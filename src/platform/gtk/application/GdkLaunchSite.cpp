#include "platform/gtk/application/GdkLaunchSite.h"

#include "platform/linux/mainloop/GLibMainQueue.h"

#include <gdk/gdk.h>

#include <utility>

namespace kestrova::platform::gtk {

namespace {

class GdkLaunchSite final : public linux::DesktopLaunchSite {
public:
    void run(Launch launch) override {
        // Queued on the main context, never a direct call: the asking thread must not take the
        // main context even at a moment when the main thread does not hold it. Through the main
        // queue, whose hand-over a thread checker sees, at the priority of its blocks.
        queue_->async([launch = std::move(launch)] {
            GdkDisplay* display = gdk_display_get_default();
            GAppLaunchContext* context = display != nullptr
                                             ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                             : g_app_launch_context_new();
            launch(context, [context] { g_object_unref(context); });
        });
    }

private:
    // Made with the site, before any thread asks it.
    std::shared_ptr<linux::GLibMainQueue> queue_ = std::make_shared<linux::GLibMainQueue>();
};

} // namespace

std::shared_ptr<linux::DesktopLaunchSite> gdkLaunchSite() { return std::make_shared<GdkLaunchSite>(); }

} // namespace kestrova::platform::gtk

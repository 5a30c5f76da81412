#include "platform/gtk/application/GdkLaunchSite.h"

#include <gdk/gdk.h>

#include <utility>

namespace kestrova::platform {

namespace {

class GdkLaunchSite final : public DesktopLaunchSite {
public:
    void run(Launch launch) override {
        // A source on the main context, never a direct call: the asking thread must not take the
        // main context even at a moment when the main thread does not hold it. At the priority of
        // the main queue's blocks, ahead of idle work.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* pending = static_cast<Launch*>(data);
                GdkDisplay* display = gdk_display_get_default();
                GAppLaunchContext* context = display != nullptr
                                                 ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                                 : g_app_launch_context_new();
                (*pending)(context, [context] { g_object_unref(context); });
                return G_SOURCE_REMOVE;
            },
            new Launch(std::move(launch)), [](gpointer data) { delete static_cast<Launch*>(data); });
    }
};

} // namespace

std::shared_ptr<DesktopLaunchSite> gdkLaunchSite() { return std::make_shared<GdkLaunchSite>(); }

} // namespace kestrova::platform

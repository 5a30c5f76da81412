#include "platform/gtk/GdkLaunchSite.h"

#include <gdk/gdk.h>

#include <utility>

namespace kestrova::platform {

namespace {

class GdkLaunchSite final : public DesktopLaunchSite {
public:
    void run(Launch launch) override {
        // An idle source on the default context, never a direct call: the asking thread must not
        // take the main context even at a moment when the main thread does not hold it.
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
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
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }
};

} // namespace

std::shared_ptr<DesktopLaunchSite> gdkLaunchSite() { return std::make_shared<GdkLaunchSite>(); }

} // namespace kestrova::platform

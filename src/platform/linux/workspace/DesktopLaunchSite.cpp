/*
 * Makes an asynchronous launch block its caller, turning a private main context until the launch
 * reports that it has finished.
 */
#include "platform/linux/workspace/DesktopLaunchSite.h"

#include <gio/gio.h>

namespace kestrova::platform::linux {

namespace {

class PlainLaunchSite final : public DesktopLaunchSite {
public:
    void run(Launch launch) override {
        GMainContext* context = g_main_context_new();
        // Must precede the launch: GIO delivers asynchronous replies to the context that was the
        // thread's default when the call began.
        g_main_context_push_thread_default(context);
        GAppLaunchContext* launchContext = g_app_launch_context_new();
        bool done = false;
        launch(launchContext, [&done] { done = true; });
        // A launch that finishes before returning skips the loop, which would otherwise block with
        // no event due.
        while (!done) {
            g_main_context_iteration(context, TRUE);
        }
        g_object_unref(launchContext);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
};

} // namespace

std::shared_ptr<DesktopLaunchSite> plainLaunchSite() { return std::make_shared<PlainLaunchSite>(); }

} // namespace kestrova::platform::linux

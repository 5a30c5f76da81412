// The end of a successful run: polling stops, the window fades out, the program quits.
#include "app/PresenterAppDelegate.h"

namespace kestrova::app {

namespace {
constexpr platform::Seconds fadeDuration = 0.2;
} // namespace

void PresenterAppDelegate::finishAfterSuccess() { finishAndTerminate(); }

void PresenterAppDelegate::finishAndTerminate() {
    stopPolling();
    if (!window) {
        application_.terminate();
        return;
    }
    platform::Application& application = application_;
    application_.animationContext().runAnimationGroup(
        [fadingWindow = window](platform::AnimationGroup& group) {
            group.setDuration(fadeDuration);
            fadingWindow->animator().setAlphaValue(0.0);
        },
        [&application] { application.terminate(); });
}

} // namespace kestrova::app

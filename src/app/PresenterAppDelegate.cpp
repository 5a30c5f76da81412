#include "app/PresenterAppDelegate.h"

namespace kestrova::app {

PresenterAppDelegate::PresenterAppDelegate(PresenterArguments launchArguments, platform::Application& application)
    : arguments(std::move(launchArguments)),
      startedAt(application.wallClock().now()),
      application_(application),
      sessionPaths_(arguments.sessionDirectory) {}

void PresenterAppDelegate::applicationDidFinishLaunching() {
    buildWindow();
    if (!window) {
        application_.terminate();
        return;
    }
    window->center();
    window->makeKeyAndOrderFront();
    application_.activateIgnoringOtherApps();
    application_.mainRunLoop().performSelectorAfterDelay(weak_from_this(), markPresenterReadySelector,
                                                         presenterReadyDelay);
    auto timer = application_.mainRunLoop().addTimer(pollInterval, weak_from_this(), pollSessionStateSelector,
                                                     platform::TimerRepeat::repeating);
    pollTimer = std::move(timer);
}

void PresenterAppDelegate::applicationWillTerminate() { stopPolling(); }

void PresenterAppDelegate::stopPolling() {
    if (pollTimer) pollTimer->invalidate();
    pollTimer.reset();
}

bool PresenterAppDelegate::performAction(platform::Selector selector) {
    if (selector == pollSessionStateSelector) {
        pollSessionState();
    } else if (selector == markPresenterReadySelector) {
        markPresenterReady();
    } else if (selector == finishAfterSuccessSelector) {
        finishAfterSuccess();
    } else if (selector == retryOpenAppSelector) {
        retryOpenApp();
    } else if (selector == openLogsSelector) {
        openLogs();
    } else {
        return false;
    }
    return true;
}

} // namespace kestrova::app

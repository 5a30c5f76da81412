/*
 * Once launch finishes, shows the window and starts the delayed ready marker, the repeating poll
 * and the installer watch; termination ends the poll.
 */
#include "app/PresenterAppDelegate.h"

namespace kestrova::app {

// Session paths are built from the member, as launchArguments is already moved from; arguments
// must therefore stay declared before sessionPaths_.
PresenterAppDelegate::PresenterAppDelegate(PresenterArguments launchArguments, platform::Application& application)
    : arguments(std::move(launchArguments)),
      startedAt(application.wallClock().now()),
      application_(application),
      sessionPaths_(arguments.sessionDirectory) {}

void PresenterAppDelegate::applicationDidFinishLaunching() {
    buildWindow();
    // Without a window, no timer or watch is started.
    if (!window) {
        application_.terminate();
        return;
    }
    window->center();
    window->makeKeyAndOrderFront();
    application_.activateIgnoringOtherApps();
    application_.mainRunLoop().performAfterDelay(
        platform::weakAction(weak_from_this(), &PresenterAppDelegate::markPresenterReady), presenterReadyDelay);
    auto timer = application_.mainRunLoop().addTimer(
        pollInterval, platform::weakAction(weak_from_this(), &PresenterAppDelegate::pollSessionState),
        platform::TimerRepeat::repeating);
    pollTimer = std::move(timer);
    watchInstaller();
}

void PresenterAppDelegate::applicationWillTerminate() { stopPolling(); }

// A repeated call, or one before the timer exists, does nothing.
void PresenterAppDelegate::stopPolling() {
    if (pollTimer) pollTimer->invalidate();
    pollTimer.reset();
}

} // namespace kestrova::app

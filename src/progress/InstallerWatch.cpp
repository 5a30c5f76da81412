// The installer named by --installer-pid: when it ends without having said how the installation
// went, the window stops waiting for it and shows a failure the user can act on.
#include "app/PresenterAppDelegate.h"
#include "progress/DisplayTexts.h"
#include "session/FailureMessage.h"

namespace kestrova::app {

void PresenterAppDelegate::watchInstaller() {
    if (!arguments.installerProcessIdentifier) return;
    installerWatch = application_.processWatcher().watchProcessEnd(
        *arguments.installerProcessIdentifier, [weakSelf = weak_from_this()] {
            if (const auto self = weakSelf.lock()) self->installerProcessEnded();
        });
}

void PresenterAppDelegate::installerProcessEnded() {
    installerWatch.reset();
    application_.mainRunLoop().performAfterDelay(
        platform::weakAction(weak_from_this(), &PresenterAppDelegate::checkAfterInstallerEnded), installerEndGrace);
}

void PresenterAppDelegate::checkAfterInstallerEnded() {
    if (completed || reopenSucceeded || installerEnded) return;
    // A file that came in the last moments is the next tick's to act on.
    if (sessionFileExists(sessionPaths_.cancel) || sessionFileExists(sessionPaths_.appReady) ||
        sessionFileExists(sessionPaths_.installFailed)) {
        return;
    }
    installerEnded = true;
    // A failure the installer reported is on screen already with its own message and buttons.
    if (failureDisplayed) return;
    displayFailure(session::fallbackFailureMessage);
}

void PresenterAppDelegate::displayFailure(std::string_view message) {
    failureDisplayed = true;
    if (titleLabel) titleLabel->setStringValue(progress::failureTitle);
    if (detailLabel) detailLabel->setStringValue(message);
    if (footerLabel) footerLabel->setStringValue(progress::failureFooter);
    if (progressIndicator) {
        progressIndicator->stopAnimation();
        progressIndicator->setIndeterminate(false);
        progressIndicator->setDoubleValue(0);
    }
    if (actionStack) actionStack->setHidden(false);
    askUserToAct();
}

} // namespace kestrova::app

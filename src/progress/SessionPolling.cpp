// One poll tick: the session directory's files first, then the time since the start.
#include "app/PresenterAppDelegate.h"
#include "progress/DisplayTexts.h"

namespace kestrova::app {

namespace {

constexpr platform::Seconds installingAfter = 1.2;
constexpr platform::Seconds slowerThanExpectedAfter = 45;
constexpr platform::Seconds longWaitAfter = 120;
constexpr platform::Seconds finishDelay = 0.55;

void setText(const std::shared_ptr<platform::TextField>& label, std::string_view text) {
    if (label) label->setStringValue(text);
}

} // namespace

// The action row waits for the user, whose application has been closed for the update: the
// window now takes part in task switching like any application's, and asks to be looked at
// without taking the keyboard from whatever the user is typing into.
void PresenterAppDelegate::askUserToAct() {
    application_.setActivationPolicy(platform::ActivationPolicy::regular);
    application_.requestUserAttention(platform::AttentionRequest::informational);
}

void PresenterAppDelegate::pollSessionState() {
    if (completed) return;

    if (sessionFileExists(sessionPaths_.cancel)) {
        stopPolling();
        application_.terminate();
        return;
    }

    if (sessionFileExists(sessionPaths_.appReady)) {
        completed = true;
        stopPolling();
        setText(titleLabel, progress::successTitle);
        setText(detailLabel, progress::successDetail);
        if (footerLabel) {
            footerLabel->setStringValue(arguments.targetVersion.empty()
                                            ? std::string(progress::successFooterWithoutVersion)
                                            : std::string(progress::successFooterPrefix) + arguments.targetVersion);
        }
        if (actionStack) actionStack->setHidden(true);
        if (progressIndicator) {
            progressIndicator->stopAnimation();
            progressIndicator->setIndeterminate(false);
            progressIndicator->setMinValue(0);
            progressIndicator->setMaxValue(100);
            progressIndicator->setDoubleValue(100);
        }
        writeMarker(session::presenterFinishedFileName);
        application_.mainRunLoop().performAfterDelay(
            platform::weakAction(weak_from_this(), &PresenterAppDelegate::finishAfterSuccess), finishDelay);
        return;
    }

    if (sessionFileExists(sessionPaths_.installFailed)) {
        if (failureDisplayed) return;
        displayFailure(readFailureMessage());
        return;
    }

    // With the installer gone, the time no longer tells anything about the installation.
    if (installerEnded) return;

    const platform::Seconds elapsed = application_.wallClock().now().timeIntervalSince(startedAt);
    if (elapsed >= longWaitAfter && !longWaitActionsDisplayed) {
        longWaitActionsDisplayed = true;
        setText(titleLabel, progress::longWaitTitle);
        setText(detailLabel, progress::longWaitDetail);
        setText(footerLabel, progress::longWaitFooter);
        if (actionStack) actionStack->setHidden(false);
        // After a failure the row is already there and the user has been asked once.
        if (!failureDisplayed) askUserToAct();
    } else if (!failureDisplayed) {
        if (elapsed >= slowerThanExpectedAfter) {
            setText(detailLabel, progress::slowerThanExpectedDetail);
        } else if (elapsed >= installingAfter) {
            setText(detailLabel, progress::installingDetail);
        }
    }
}

} // namespace kestrova::app

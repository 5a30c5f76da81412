// The reopen button: start the application again, report how that went, and finish once it runs.
#include "app/PresenterAppDelegate.h"
#include "progress/DisplayTexts.h"
#include "session/SessionFileNames.h"

namespace kestrova::app {

namespace {
constexpr platform::Seconds finishAfterReopenDelay = 0.8;
} // namespace

void PresenterAppDelegate::retryOpenApp() {
    if (titleLabel) titleLabel->setStringValue(progress::reopeningTitle);
    if (detailLabel) detailLabel->setStringValue(progress::reopeningDetail);

    platform::OpenConfiguration configuration;
    configuration.activates = true;
    application_.workspace().openApplication(
        arguments.appURL, configuration,
        // This may run on any thread, even after the application has gone: it holds the delegate
        // and the main queue weakly and only hands the outcome to the queue.
        [weakSelf = weak_from_this(), weakQueue = std::weak_ptr(application_.mainQueue())](
            std::optional<platform::RunningApplication>, std::optional<platform::Error> error) {
            const auto mainQueue = weakQueue.lock();
            if (!mainQueue) return;
            mainQueue->async([weakSelf, error = std::move(error)] {
                const auto self = weakSelf.lock();
                if (!self) return;
                if (error) {
                    if (self->titleLabel) self->titleLabel->setStringValue(progress::reopenFailedTitle);
                    if (self->detailLabel) self->detailLabel->setStringValue(error->localizedDescription);
                    return;
                }
                if (self->detailLabel) self->detailLabel->setStringValue(progress::waitingForAppDetail);
                self->reopenSucceeded = true;
                self->writeMarker(session::presenterReopenedFileName);
                self->application_.mainQueue()->asyncAfter(finishAfterReopenDelay, [weakSelf] {
                    if (const auto delayedSelf = weakSelf.lock()) delayedSelf->finishAndTerminate();
                });
            });
        });
}

} // namespace kestrova::app

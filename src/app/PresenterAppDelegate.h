#pragma once

#include "app/PresenterArguments.h"
#include "platform/application/Application.h"
#include "platform/Date.h"
#include "platform/Timer.h"
#include "platform/view/StackView.h"
#include "platform/view/TextField.h"
#include "platform/view/ProgressIndicator.h"
#include "platform/view/Window.h"
#include "session/SessionPaths.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrova::app {

// The program's one controller: the application's delegate and the owner of all mutable state.
// It builds the window, writes the markers, follows the session directory on every poll tick
// and carries out the finish and the two buttons' actions. Everything runs on the main thread.
class PresenterAppDelegate final : public platform::ApplicationDelegate,
                                   public std::enable_shared_from_this<PresenterAppDelegate> {
public:
    static constexpr platform::Seconds presenterReadyDelay = 0.15;
    static constexpr platform::Seconds pollInterval = 0.25;

    // Takes the current time as the start of every elapsed-time rule. Makes no window, timer or file.
    PresenterAppDelegate(PresenterArguments arguments, platform::Application& application);

    // Application lifecycle.
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    // Success has been recorded (presenter-finished written): only the farewell is left.
    bool applicationHasFinishedItsWork() override { return completed; }

    // Actions: what the timers, the delayed messages and the buttons call, each bound weakly.
    void markPresenterReady();
    void pollSessionState();
    void finishAfterSuccess();
    void retryOpenApp();
    void openLogs();

    // Operations used inside the program.
    void buildWindow();
    void writeMarker(std::string_view name);
    std::string readFailureMessage() const;
    void finishAndTerminate();

    const PresenterArguments arguments;
    const platform::Date startedAt;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::TextField> titleLabel;
    std::shared_ptr<platform::TextField> detailLabel;
    std::shared_ptr<platform::TextField> footerLabel;
    std::shared_ptr<platform::ProgressIndicator> progressIndicator;
    std::shared_ptr<platform::StackView> actionStack;
    std::shared_ptr<platform::Timer> pollTimer;
    bool completed = false;
    bool failureDisplayed = false;
    bool longWaitActionsDisplayed = false;

private:
    void stopPolling();
    void askUserToAct();

    platform::Application& application_;
    // The three files a tick looks for, built once so that a tick allocates nothing.
    const session::SessionPaths sessionPaths_;
};

} // namespace kestrova::app

#pragma once

#include "app/PresenterArguments.h"
#include "platform/Application.h"
#include "platform/Date.h"
#include "platform/ProcessWatch.h"
#include "platform/Timer.h"
#include "platform/view/StackView.h"
#include "platform/view/TextField.h"
#include "platform/view/ProgressIndicator.h"
#include "platform/view/Window.h"
#include "session/SessionPaths.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::app {

// The program's one controller: the application's delegate and the owner of all mutable state.
// It builds the window, writes the markers, follows the session directory on every poll tick
// and carries out the finish and the two buttons' actions. Everything runs on the main thread.
class PresenterAppDelegate final : public platform::ApplicationDelegate,
                                   public std::enable_shared_from_this<PresenterAppDelegate> {
public:
    static constexpr platform::Seconds presenterReadyDelay = 0.15;
    static constexpr platform::Seconds pollInterval = 0.25;
    // Time left after the installer's end for an application it started just before to write
    // app-ready.json, and for its last file to land.
    static constexpr platform::Seconds installerEndGrace = 3;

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
    void installerProcessEnded();
    void checkAfterInstallerEnded();

    // Operations used inside the program.
    void buildWindow();
    void writeMarker(std::string_view name);
    std::string readFailureMessage() const;
    void finishAndTerminate();
    // The failure display with this detail: the buttons shown, the user asked to act.
    void displayFailure(std::string_view message);

    const PresenterArguments arguments;
    const platform::Date startedAt;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::TextField> titleLabel;
    std::shared_ptr<platform::TextField> detailLabel;
    std::shared_ptr<platform::TextField> footerLabel;
    std::shared_ptr<platform::ProgressIndicator> progressIndicator;
    std::shared_ptr<platform::StackView> actionStack;
    std::shared_ptr<platform::Timer> pollTimer;
    // The watch on --installer-pid's process while it runs.
    std::unique_ptr<platform::ProcessEndWatch> installerWatch;
    bool completed = false;
    bool failureDisplayed = false;
    bool longWaitActionsDisplayed = false;
    // The user's reopen started the application (presenter-reopened written).
    bool reopenSucceeded = false;
    // The installer ended without a word: nothing is waited for any more, and the long-wait
    // display, which says the installation may still be running, is not shown.
    bool installerEnded = false;

private:
    enum class FileProblem { readingSessionDirectory, readingFailureReport, writingMarker };

    void stopPolling();
    void askUserToAct();
    void watchInstaller();
    // The existence test of a session file, telling once when the directory cannot be read.
    bool sessionFileExists(const std::string& path);
    // One line on standard error the first time this kind of problem has this cause.
    void reportFileProblem(FileProblem problem, const std::string& path, int error) const;

    platform::Application& application_;
    // The three files a tick looks for, built once so that a tick allocates nothing.
    const session::SessionPaths sessionPaths_;
    // The file problems told so far, by kind and error number.
    mutable std::set<std::pair<FileProblem, int>> reportedFileProblems_;
};

} // namespace kestrova::app

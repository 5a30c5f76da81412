/*
 * Checks how a presenter run ends: the fade and termination, the reopening of the application by
 * the user, and the button that reveals the logs. The tests call the delegate's methods directly
 * and then move a virtual clock, so exact times can be compared. Requests to the desktop are
 * recorded by the headless workspace; a test answers one by its index, and the answer takes effect
 * in the delegate on the next turn of the loop, which is why advance(0) follows it. The last tests
 * cover answers that arrive after the delegate, or the whole application, has gone.
 */
#include "PresenterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
using platform::Error;

using Finishing = PresenterFixture;

TEST_F(Finishing, FadesTheWindowOverTwoTenthsOfASecondThenTerminates) {
    launch();
    // A copy of the pointer, because the delegate drops its own below and the timer could then not
    // be asked whether it was stopped.
    auto timer = delegate->pollTimer;
    delegate->finishAndTerminate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate->pollTimer);
    EXPECT_FALSE(application.isTerminated()) << "returns before the fade ends";

    std::vector<double> alphas;
    // Twelve frames of 1/60 s make up the 0.2 s of the fade.
    for (int frame = 0; frame < 12; ++frame) {
        advance(1.0 / 60);
        alphas.push_back(delegate->window->alphaValue());
    }
    // Twelve added sixtieths may fall a hair short of 0.2 in floating point; this step carries the
    // clock past the end. The time recorded below is still 0.2, that of the event and not of the
    // step.
    advance(0.0001);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_DOUBLE_EQ(application.terminatedAt(), 0.2);
    EXPECT_EQ(delegate->window->alphaValue(), 0.0);
    // Read backwards, the values must rise or stay level. A constant alpha would pass this too, so
    // the next check asks for at least ten different values among the twelve.
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend())) << "alpha only falls";
    EXPECT_GE(std::set<double>(alphas.begin(), alphas.end()).size(), 10u) << "a smooth fade, not a jump";
    // This way of finishing records no success; the marker belongs to the path through
    // app-ready.json.
    EXPECT_FALSE(exists("presenter-finished"));
}

TEST_F(Finishing, TheWorkCountsAsDoneFromTheMomentSuccessIsRecorded) {
    // A display lost from then on still ends the run as a success.
    launch();
    advanceToElapsed(1.0);
    EXPECT_FALSE(delegate->applicationHasFinishedItsWork());
    touch("install-failed.json");
    advance(0.25);
    EXPECT_FALSE(delegate->applicationHasFinishedItsWork()) << "a failure is no finished work";
    // The failure report is still in the directory, so this also shows that a success arriving
    // later takes over from a displayed failure.
    touch("app-ready.json");
    advance(0.25);
    EXPECT_TRUE(exists("presenter-finished"));
    EXPECT_TRUE(delegate->applicationHasFinishedItsWork());
    // Now 0.6 s after the success, which lies inside the fade that runs from 0.55 s to 0.75 s
    // after it.
    advance(0.6);
    EXPECT_TRUE(delegate->applicationHasFinishedItsWork()) << "and stays so through the fade";
}

TEST_F(Finishing, WithoutAWindowTerminatesAtOnce) {
    launch();
    // With no window there is nothing to show or fade, so the 0.55 s pause and the 0.2 s fade are
    // both left out and the run ends at time 0.
    delegate->window.reset();
    delegate->finishAfterSuccess();
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(application.terminatedAt(), 0.0);
    // With polling already stopped it behaves the same.
    delegate->finishAndTerminate();
    EXPECT_FALSE(delegate->pollTimer);
}

TEST_F(Finishing, ReopenShowsProgressAndFinishesPointEightSecondsAfterTheAppStarted) {
    launch();
    advanceToElapsed(1.0);
    delegate->retryOpenApp();
    EXPECT_EQ(title(), "正在启动 kestrova");
    EXPECT_EQ(detail(), "请稍候…");
    auto& workspace = application.recordingWorkspace();
    ASSERT_EQ(workspace.openRequestCount(), 1u);
    EXPECT_EQ(workspace.openRequest(0).application.path(), "/opt/kestrova.app");

    // The completion arrives on another thread and only queues its result.
    std::thread desktop([&] { workspace.completeOpenRequest(0, std::nullopt); });
    // After the join the answer has certainly been given, so the unchanged text on the next line
    // proves that the other thread did not touch the window.
    desktop.join();
    EXPECT_EQ(detail(), "请稍候…");
    // Runs what is queued without moving the clock, so the 0.8 s below are counted from exactly
    // 1.0 s.
    advance(0);
    EXPECT_EQ(detail(), "正在等待应用完成启动…");
    EXPECT_EQ(title(), "正在启动 kestrova");
    EXPECT_TRUE(delegate->pollTimer) << "reopening does not stop polling";

    // The wait ends between 0.79 s and 0.80 s after the answer. The poll timer tells the two
    // apart: it is still there before the finish begins and is dropped when it does.
    advance(0.79);
    EXPECT_FALSE(delegate->pollTimer == nullptr);
    advance(0.01);
    EXPECT_FALSE(delegate->pollTimer) << "the finish has begun";
    advance(0.2);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_DOUBLE_EQ(application.terminatedAt(), 1.0 + 0.8 + 0.2);
    EXPECT_FALSE(exists("presenter-finished"));
}

TEST_F(Finishing, FailedReopenShowsTheErrorAndCanBeTriedAgain) {
    launch();
    touch("install-failed.json");
    advanceToElapsed(0.25);
    delegate->retryOpenApp();
    auto& workspace = application.recordingWorkspace();
    // The error's text appears word for word as the detail, so it has to be fit for the user to
    // read.
    workspace.completeOpenRequest(0, Error{"无法打开应用“kestrova.app”：找不到该应用。"});
    advance(0);
    EXPECT_EQ(title(), "暂时无法打开 kestrova");
    EXPECT_EQ(detail(), "无法打开应用“kestrova.app”：找不到该应用。");
    // The buttons must be visible again, or the user could not make the second attempt below.
    EXPECT_FALSE(delegate->actionStack->isHidden());
    // While a failure is displayed the ticks leave the reopen texts alone.
    advanceToElapsed(60);
    // At 60 s the change of text due at 45 s has passed without replacing the title.
    EXPECT_EQ(title(), "暂时无法打开 kestrova");

    delegate->retryOpenApp();
    EXPECT_EQ(title(), "正在启动 kestrova");
    EXPECT_EQ(detail(), "请稍候…");
    // The second press makes a new request with index 1 and does not reuse the failed one. It
    // stays unanswered here, so the application keeps running.
    EXPECT_EQ(workspace.openRequestCount(), 2u);
    EXPECT_FALSE(application.isTerminated());
}

// What the window shows after each moment of a reopen from the long-wait display.
struct Moment {
    // One row of a table: `happen` is carried out, then the three texts are compared. The texts
    // are views and need storage that outlives the table, such as literals or the constants below.
    const char* what;
    std::function<void()> happen;
    std::string_view title;
    std::string_view detail;
    std::string_view footer;
};

// Runs tables of moments against one window. The helpers return functions instead of acting at
// once, because the table is built before expectMoments() launches the presenter.
class ReopenInTheLongWait : public PresenterFixture {
protected:
    static constexpr std::string_view longWaitTitle = "更新所需时间较长";
    static constexpr std::string_view longWaitDetail = "安装可能仍在进行，你也可以尝试重新打开 kestrova。";
    static constexpr std::string_view longWaitFooter = "更新窗口会在新版本打开后自动关闭";
    static constexpr std::string_view reopeningTitle = "正在启动 kestrova";
    static constexpr std::string_view reopeningDetail = "请稍候…";
    static constexpr std::string_view reason = "无法打开应用“kestrova.app”：找不到该应用。";

    // `elapsed` counts from the launch, not from the row before, so the times in a table must not
    // decrease.
    std::function<void()> ticksTo(platform::Seconds elapsed) {
        return [this, elapsed] { advanceToElapsed(elapsed); };
    }
    std::function<void()> press() {
        return [this] { delegate->retryOpenApp(); };
    }
    // The desktop answers the request; its answer reaches the window on the next turn of the loop.
    std::function<void()> answer(std::size_t request, std::optional<Error> error) {
        // Captures its arguments by value, as it is called long after answer() has returned.
        return [this, request, error] {
            application.recordingWorkspace().completeOpenRequest(request, error);
            advance(0);
        };
    }
    // Launches by itself, so a test calls it instead of launch(). Rows build on each other: each
    // starts from the state the one before it left. The trace names the row in which a text was
    // wrong.
    void expectMoments(const std::vector<Moment>& moments) {
        launch();
        for (const auto& moment : moments) {
            SCOPED_TRACE(moment.what);
            moment.happen();
            EXPECT_EQ(title(), moment.title);
            EXPECT_EQ(detail(), moment.detail);
            EXPECT_EQ(footer(), moment.footer);
        }
    }
};

// The reopen's texts, and the reason it failed, stay through every tick until a file changes them.
TEST_F(ReopenInTheLongWait, ItsTextsAndTheReasonItFailedStayUntilAFileChangesThem) {
    // Reopening changes title and detail and leaves the footer, which is why the long wait's
    // footer stays in every row up to the failure report. That report replaces all three texts,
    // even with the second request still pending.
    expectMoments({
        {"the long wait", ticksTo(120), longWaitTitle, longWaitDetail, longWaitFooter},
        {"the next tick", ticksTo(120.25), longWaitTitle, longWaitDetail, longWaitFooter},
        {"reopen pressed", press(), reopeningTitle, reopeningDetail, longWaitFooter},
        {"ticks while the request is pending", ticksTo(121), reopeningTitle, reopeningDetail, longWaitFooter},
        {"the open fails", answer(0, Error{std::string(reason)}), "暂时无法打开 kestrova", reason, longWaitFooter},
        {"ticks for an hour", ticksTo(3600), "暂时无法打开 kestrova", reason, longWaitFooter},
        {"reopen pressed again", press(), reopeningTitle, reopeningDetail, longWaitFooter},
        {"ticks after it", ticksTo(3601), reopeningTitle, reopeningDetail, longWaitFooter},
        {"the installer reports a failure",
         [this] {
             writeFile(sessionDirectory / "install-failed.json", R"({"message": "磁盘空间不足"})");
             advance(0.25);
         },
         "更新未能完成", "磁盘空间不足", "你可以重新打开应用，已下载的更新不会影响现有数据"},
    });
    EXPECT_FALSE(application.isTerminated());
}

TEST_F(ReopenInTheLongWait, TheWaitForTheStartedAppStaysUntilTheFinish) {
    expectMoments({
        {"the long wait", ticksTo(120), longWaitTitle, longWaitDetail, longWaitFooter},
        {"reopen pressed", press(), reopeningTitle, reopeningDetail, longWaitFooter},
        {"the app has started", answer(0, std::nullopt), reopeningTitle, "正在等待应用完成启动…", longWaitFooter},
        {"three ticks later", [this] { advance(0.75); }, reopeningTitle, "正在等待应用完成启动…", longWaitFooter},
    });
    // The last row ended 0.75 s after the answer; 0.05 s more complete the 0.8 s wait and 0.2 s
    // are the fade.
    advance(0.05 + 0.2);
    EXPECT_TRUE(application.isTerminated()) << "faded out 0.8 s after the app started";
}

TEST_F(Finishing, ManyPressesAllowOneFinishAndAGoneDelegateIsLeftAlone) {
    launch();
    auto& workspace = application.recordingWorkspace();
    // Each press makes its own request, even while earlier ones are pending, so fifty answers can
    // come back.
    for (int press = 0; press < 50; ++press) delegate->retryOpenApp();
    ASSERT_EQ(workspace.openRequestCount(), 50u);
    for (std::size_t i = 0; i < 50; ++i) workspace.completeOpenRequest(i, std::nullopt);
    // Covers the 0.8 s wait and the 0.2 s fade. If each answer began a finish of its own, the
    // count below would exceed one.
    advance(1.0);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(application.terminateRequestCount(), 1);

    // A completion that arrives after the delegate is gone does nothing.
    platform::headless::HeadlessApplication other;
    auto orphan = std::make_shared<app::PresenterAppDelegate>(argumentsWith(), other);
    orphan->buildWindow();
    orphan->retryOpenApp();
    orphan.reset();
    other.recordingWorkspace().completeOpenRequest(0, std::nullopt);
    // Two seconds are more than the 1.0 s an answered reopening takes to terminate, so a finish
    // begun by the late answer would show.
    other.clock().advance(2);
    EXPECT_FALSE(other.isTerminated());
}

TEST_F(Finishing, ACompletionThatOutlivesTheApplicationTouchesNothingOfIt) {
    // A desktop thread may still hold the completion when the application and its queue are gone:
    // the completion must not keep the queue alive, and calling it then must reach nothing of it
    // (a reach into the freed queue is what AddressSanitizer, in the asan preset, reports here).
    auto gone = std::make_unique<platform::headless::HeadlessApplication>();
    auto orphan = std::make_shared<app::PresenterAppDelegate>(argumentsWith(), *gone);
    orphan->buildWindow();
    orphan->retryOpenApp();
    // Copied out, since the workspace that records the request goes away with the application.
    const platform::OpenCompletion completion = gone->recordingWorkspace().openRequest(0).completion;
    const std::weak_ptr<platform::MainQueue> queue = gone->mainQueue();
    // The delegate goes first, as it was constructed with a reference to the application.
    orphan.reset();
    gone.reset();
    EXPECT_TRUE(queue.expired()) << "the completion keeps the gone application's main queue alive";
    std::thread desktop([&] { completion(platform::RunningApplication{42}, std::nullopt); });
    desktop.join();
}

TEST_F(Finishing, LogsRevealTheLogDirectoryWhenSomethingIsThereElseTheSessionDirectory) {
    const fs::path logs = temporary.path() / "logs";
    const fs::path logFile = temporary.path() / "update.log";
    writeFile(logFile, "log");
    // An `expected` of `session` stands for the fixture's session directory; other values are the
    // path itself.
    struct Case {
        const char* name;
        std::vector<std::string_view> options;
        fs::path expected;
    };
    // Named strings, because the options in the table are views into them.
    const std::string logsPath = logs.string();
    const std::string logFilePath = logFile.string();
    const Case cases[] = {
        {"no log path", {}, "session"},
        {"nothing at the log path", {"--log-path", logsPath}, "session"},
        {"a regular file is revealed as it is", {"--log-path", logFilePath}, logFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application for each case, so its list of revealed items holds that case's
        // request alone.
        platform::headless::HeadlessApplication app;
        auto presenter = std::make_shared<app::PresenterAppDelegate>(argumentsWith(c.options), app);
        presenter->openLogs();
        const auto revealed = app.recordingWorkspace().revealedItems();
        ASSERT_EQ(revealed.size(), 1u);
        ASSERT_EQ(revealed[0].size(), 1u);
        EXPECT_EQ(revealed[0][0].path(), c.expected == "session" ? sessionDirectory.string() : c.expected.string());
    }
    // Made after the loop on purpose: the second case needs the same path with nothing there.
    fs::create_directory(logs);
    platform::headless::HeadlessApplication app;
    auto presenter = std::make_shared<app::PresenterAppDelegate>(argumentsWith({"--log-path", logsPath}), app);
    presenter->openLogs();
    EXPECT_EQ(app.recordingWorkspace().revealedItems().at(0).at(0).path(), logsPath);
    EXPECT_FALSE(fs::exists(sessionDirectory)) << "the session directory is revealed without being made";
}

} // namespace
} // namespace kestrova::testing

/*
 * Takes a presenter through creation, launch and termination on the headless backend, then runs
 * the program's entry point with bad and with good arguments. The first four tests share the
 * fixture's application and virtual clock: `create()` makes the delegate, `launch()` goes on to
 * make the session directory and finish launching, and advancing the clock lets scheduled work
 * run. What happened is read from the delegate's fields, the application's counters and the marker
 * file in the session directory. The last two tests leave the fixture aside and give `main` a
 * factory for the application.
 */
#include "PresenterFixture.h"

#include "app/UpdatePresenterMain.h"

#include <gtest/gtest.h>

namespace kestrova::testing {
namespace {

using platform::headless::HeadlessApplication;

using Launch = PresenterFixture;

TEST_F(Launch, CreationTakesTheTimeAndTouchesNothingElse) {
    // Away from zero, so that a start time of zero cannot pass for one read from the clock.
    advance(3.5);
    create();
    EXPECT_EQ(delegate->startedAt, platform::Date{3.5});
    EXPECT_EQ(delegate->arguments, argumentsWith({"--source-version", "1.2.0", "--target-version", "1.3.0"}));
    EXPECT_FALSE(delegate->window || delegate->titleLabel || delegate->detailLabel || delegate->footerLabel ||
                 delegate->progressIndicator || delegate->actionStack || delegate->pollTimer);
    EXPECT_FALSE(delegate->completed || delegate->failureDisplayed || delegate->longWaitActionsDisplayed);
    EXPECT_EQ(application.windowsMade(), 0);
    EXPECT_EQ(application.clock().pendingCount(), 0u);
    // `SetUp` only names this path and `launch()` makes it, so it is still absent after
    // `create()`.
    EXPECT_FALSE(std::filesystem::exists(sessionDirectory));
}

TEST_F(Launch, ShowsTheWindowThenSchedulesTheMarkerAndThePoll) {
    launch();
    ASSERT_TRUE(delegate->window);
    EXPECT_TRUE(delegate->window->isCentered());
    EXPECT_TRUE(delegate->window->isVisible());
    EXPECT_TRUE(delegate->window->isKeyWindow());
    EXPECT_EQ(application.activationCount(), 1);
    ASSERT_TRUE(delegate->pollTimer);
    EXPECT_TRUE(delegate->pollTimer->isValid());

    // The two steps bracket the marker's delay: nothing at 0.149 s, the file by 0.15 s.
    advance(0.149);
    EXPECT_FALSE(exists("presenter-ready"));
    advance(0.001);
    EXPECT_TRUE(exists("presenter-ready"));

    // The first tick at 0.25 s shows nothing yet; the tick at 1.25 s is the first at or after 1.2 s.
    advanceToElapsed(1.0);
    EXPECT_EQ(detail(), "正在准备安装，请稍候…");
    advanceToElapsed(1.25);
    EXPECT_EQ(detail(), "正在安装新版本，请稍候…");
    EXPECT_FALSE(application.isTerminated());
}

TEST_F(Launch, WithoutAWindowTerminatesAtOnceAndSchedulesNothing) {
    application.setWindowCreationFails(true);
    launch();
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(application.terminateRequestCount(), 1);
    EXPECT_FALSE(delegate->window || delegate->titleLabel || delegate->actionStack);
    EXPECT_FALSE(delegate->pollTimer);
    // Well past the marker's 0.15 s, so a marker still scheduled would have been written by now.
    advance(5);
    EXPECT_FALSE(exists("presenter-ready"));
}

TEST_F(Launch, TerminationStopsPollingAndIsHarmlessWhenPollingNeverRan) {
    launch();
    // Keeps the timer alive for the check, since termination clears the delegate's own pointer.
    auto timer = delegate->pollTimer;
    application.terminate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate->pollTimer);
    // This second call finds no timer, the same state as when polling never started.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(delegate->pollTimer);
}

TEST(UpdatePresenterMainDeathTest, BadArgumentsWriteOneLineAndExitWithStatusTwo) {
    bool applicationMade = false;
    const auto factory = [&]() -> std::shared_ptr<platform::Application> {
        applicationMade = true;
        return std::make_shared<HeadlessApplication>();
    };
    const std::vector<std::vector<std::string_view>> badCommandLines = {
        {"presenter"},
        {"presenter", "--session-dir", "  ", "--app-path", "/opt/k.app"},
        {"presenter", "--session-dir", "/tmp/s"},
    };
    for (const auto& arguments : badCommandLines) {
        // The pattern is anchored at both ends, so the message must be all that reaches standard
        // error.
        EXPECT_EXIT(app::UpdatePresenterMain::main(arguments, factory), ::testing::ExitedWithCode(2),
                    "^Missing --session-dir or --app-path\\.\n$");
    }
    EXPECT_FALSE(applicationMade);
    // 36 characters of text and the line feed.
    EXPECT_EQ(app::UpdatePresenterMain::missingArgumentsMessage.size(), 37u);
}

TEST(UpdatePresenterMain, RunsAnAccessoryLightApplicationWithThePresenterAsDelegate) {
    TemporaryDirectory temporary;
    const std::string session = (temporary.path() / "s").string();
    auto application = std::make_shared<HeadlessApplication>();
    application->setRunDuration(0.5);
    app::UpdatePresenterMain::main({"presenter", "--session-dir", session, "--app-path", "/opt/k.app"},
                                   [&] { return application; });
    EXPECT_EQ(application->activationPolicy(), platform::ActivationPolicy::accessory);
    EXPECT_EQ(application->windowsMade(), 1);
    EXPECT_EQ(application->activationCount(), 1);
    // The run's half second is enough for the ready marker, which only a launched delegate writes.
    EXPECT_EQ(readFile(temporary.path() / "s" / "presenter-ready").size(), 20u);
}

} // namespace
} // namespace kestrova::testing

/*
 * Drives the presenter's polling through whole runs on a virtual clock and checks what the window
 * shows. A test puts the installer's files into the session directory, lets time pass so that a
 * tick finds them, then compares texts, progress bar, action row, markers and termination. The
 * rules that emerge are an order of precedence: cancel comes before success, success before
 * failure, and files before the texts that depend on elapsed time. Most runs go through the real
 * poll timer; tickAtElapsed calls the poll directly where an exact time matters.
 */
#include "PresenterFixture.h"

#include <gtest/gtest.h>

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
using platform::AttentionRequest;

// The wording is repeated here, so a changed text in the program has to be changed here as well.
constexpr std::string_view initialDetail = "正在准备安装，请稍候…";
constexpr std::string_view installingDetail = "正在安装新版本，请稍候…";
constexpr std::string_view slowerDetail = "安装所需时间比预期稍长，请保持应用开启…";
constexpr std::string_view longWaitTitle = "更新所需时间较长";
constexpr std::string_view longWaitDetail = "安装可能仍在进行，你也可以尝试重新打开 kestrova。";
constexpr std::string_view longWaitFooter = "更新窗口会在新版本打开后自动关闭";
constexpr std::string_view failureTitle = "更新未能完成";
constexpr std::string_view failureFooter = "你可以重新打开应用，已下载的更新不会影响现有数据";

class SessionPolling : public PresenterFixture {
protected:
    // One tick at exactly `elapsed` seconds, by setting the wall clock; the timer is not involved.
    void tickAtElapsed(platform::Seconds elapsed) {
        // Jumps by what is still lacking: with 0.25 s elapsed and 1.2 wanted, the clock moves by
        // 0.95.
        application.clock().jumpWallClock(elapsed - application.wallClock().now().timeIntervalSince(delegate->startedAt));
        delegate->pollSessionState();
    }
    // A failure stops the bar at zero and shows the action row, whatever the message says.
    void expectFailureDisplay(std::string_view message) {
        EXPECT_EQ(title(), failureTitle);
        EXPECT_EQ(detail(), message);
        EXPECT_EQ(footer(), failureFooter);
        EXPECT_FALSE(delegate->progressIndicator->isIndeterminate());
        EXPECT_FALSE(delegate->progressIndicator->isAnimating());
        EXPECT_EQ(delegate->progressIndicator->doubleValue(), 0);
        EXPECT_FALSE(delegate->actionStack->isHidden());
    }
    // The footer names the target version when the launch gave one; a run without it passes its
    // own text.
    void expectSuccessDisplay(std::string_view footerText = "已更新至 1.3.0") {
        EXPECT_EQ(title(), "更新完成");
        EXPECT_EQ(detail(), "正在打开 kestrova…");
        EXPECT_EQ(footer(), footerText);
        EXPECT_TRUE(delegate->actionStack->isHidden());
        const auto& bar = *delegate->progressIndicator;
        EXPECT_FALSE(bar.isIndeterminate());
        EXPECT_FALSE(bar.isAnimating());
        EXPECT_EQ(bar.minValue(), 0);
        EXPECT_EQ(bar.maxValue(), 100);
        EXPECT_EQ(bar.doubleValue(), 100);
    }
};

// Each tick of a run in which no file comes: the texts follow the time, every threshold counts as
// reached, and the long-wait display, once shown, stays for as long as no file changes it.
TEST_F(SessionPolling, TextsFollowElapsedTimeUntilTheLongWaitWhichThenStays) {
    launch();
    constexpr std::string_view updatingTitle = "kestrova 正在更新";
    // Taken from the window after launch, so the rows below check that it stays unchanged until
    // the long wait.
    const std::string versionsFooter = footer();
    struct Tick {
        platform::Seconds elapsed;
        std::string_view title;
        std::string_view detail;
        std::string_view footer;
        bool rowShown;
    };
    // Each threshold is tried just below and exactly on it: 1.1999999 still shows the first text
    // and 1.2 already the second, and likewise at 45 and 120 seconds.
    const Tick ticks[] = {
        {0.25, updatingTitle, initialDetail, versionsFooter, false},
        {1.1999999, updatingTitle, initialDetail, versionsFooter, false},
        {1.2, updatingTitle, installingDetail, versionsFooter, false},
        {44.9999999, updatingTitle, installingDetail, versionsFooter, false},
        {45, updatingTitle, slowerDetail, versionsFooter, false},
        {119.9999999, updatingTitle, slowerDetail, versionsFooter, false},
        {120, longWaitTitle, longWaitDetail, longWaitFooter, true},
        {120.25, longWaitTitle, longWaitDetail, longWaitFooter, true},
        {120.5, longWaitTitle, longWaitDetail, longWaitFooter, true},
        {3600, longWaitTitle, longWaitDetail, longWaitFooter, true},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.elapsed);
        tickAtElapsed(tick.elapsed);
        EXPECT_EQ(title(), tick.title);
        EXPECT_EQ(detail(), tick.detail);
        EXPECT_EQ(footer(), tick.footer);
        EXPECT_EQ(delegate->actionStack->isHidden(), !tick.rowShown);
        EXPECT_EQ(delegate->longWaitActionsDisplayed, tick.rowShown);
        // The bar goes on moving throughout: only a file changes it.
        EXPECT_TRUE(delegate->progressIndicator->isIndeterminate());
        EXPECT_TRUE(delegate->progressIndicator->isAnimating());
    }
    // Polling has to go on after the long wait, or the report written next would never be seen.
    EXPECT_TRUE(delegate->pollTimer && delegate->pollTimer->isValid());

    // A file still changes it.
    writeFile(sessionDirectory / "install-failed.json", R"({"message": "磁盘空间不足"})");
    tickAtElapsed(3600.25);
    expectFailureDisplay("磁盘空间不足");
}

TEST_F(SessionPolling, TheRealTimerReachesEachDisplayOnTime) {
    launch();
    // Ticks come every quarter of a second, so the 1.2 s threshold is first met by the tick at
    // 1.25, while 45 and 120 fall on ticks themselves.
    advanceToElapsed(1.0);
    EXPECT_EQ(detail(), initialDetail);
    advanceToElapsed(1.25);
    EXPECT_EQ(detail(), installingDetail);
    advanceToElapsed(45.0);
    EXPECT_EQ(detail(), slowerDetail);
    advanceToElapsed(119.75);
    EXPECT_EQ(title(), "kestrova 正在更新");
    advanceToElapsed(120.0);
    EXPECT_EQ(title(), longWaitTitle);
    EXPECT_EQ(detail(), longWaitDetail);
    advanceToElapsed(600);
    EXPECT_EQ(title(), longWaitTitle);
    EXPECT_EQ(detail(), longWaitDetail);
    EXPECT_EQ(footer(), longWaitFooter);
}

TEST_F(SessionPolling, CancelStopsPollingAndTerminatesWithoutChangingAnything) {
    launch();
    advanceToElapsed(2.0);
    fs::create_directory(sessionDirectory / "cancel");
    // Both files are there at the same tick, and cancel must win: no success display and no
    // marker.
    touch("app-ready.json");
    // Holds on to the timer, because the delegate drops its own pointer and the timer's state
    // could not be checked afterwards.
    auto timer = delegate->pollTimer;
    advanceToElapsed(2.25);
    EXPECT_TRUE(application.isTerminated());
    // Cancelling ends the program at the tick that finds the file, without the pause and fade of a
    // success.
    EXPECT_EQ(application.terminatedAt(), 2.25);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate->pollTimer);
    EXPECT_EQ(title(), "kestrova 正在更新");
    EXPECT_EQ(detail(), installingDetail);
    EXPECT_FALSE(delegate->completed);
    EXPECT_FALSE(exists("presenter-finished"));
    EXPECT_EQ(delegate->window->alphaValue(), 1.0);
}

TEST_F(SessionPolling, SuccessShowsTheSuccessDisplayWritesTheMarkerAndFinishesAfterTheFade) {
    launch();
    advanceToElapsed(3.0);
    touch("app-ready.json");
    // With both reports present success wins, which is also why no attention is asked for below.
    touch("install-failed.json");
    auto timer = delegate->pollTimer;
    advanceToElapsed(3.25);
    EXPECT_TRUE(delegate->completed);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate->pollTimer);
    expectSuccessDisplay();
    // The tick came at 3.25 s, and the marker keeps whole seconds only.
    EXPECT_EQ(readFile(sessionDirectory / "presenter-finished"), "1970-01-01T00:00:03Z");
    EXPECT_TRUE(application.attentionRequests().empty());

    // 0.55 s later the 0.2 s fade starts; termination comes when it has ended.
    advance(0.55);
    EXPECT_EQ(delegate->window->alphaValue(), 1.0);
    advance(0.1);
    // A tenth of a second into a fade of 0.2 s, the window must be partly transparent and the
    // program still running.
    const double halfway = delegate->window->alphaValue();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    EXPECT_FALSE(application.isTerminated());
    advance(0.1);
    EXPECT_EQ(delegate->window->alphaValue(), 0.0);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_DOUBLE_EQ(application.terminatedAt(), 3.25 + 0.55 + 0.2);
    EXPECT_TRUE(delegate->window) << "the window is faded, not closed or released";
}

TEST_F(SessionPolling, SuccessFooterWithoutTargetVersionAndTicksAfterCompletionDoNothing) {
    launch({"--source-version", "1.2.0"});
    touch("app-ready.json");
    advanceToElapsed(0.25);
    expectSuccessDisplay("已安装新版本");
    // A tick that still arrives after completion (a late timer) changes nothing.
    fs::remove(sessionDirectory / "app-ready.json");
    // Cancel would normally end the program, so this shows that a completed presenter no longer
    // looks at any file.
    touch("cancel");
    // Called by hand, since the timer has stopped and would not tick again.
    delegate->pollSessionState();
    EXPECT_FALSE(application.isTerminated());
    expectSuccessDisplay("已安装新版本");
}

TEST_F(SessionPolling, FailureIsDisplayedOnceWithTheReportsMessageAndPollingGoesOn) {
    launch();
    writeFile(sessionDirectory / "install-failed.json", R"({"message": "磁盘空间不足"})");
    advanceToElapsed(0.5);
    EXPECT_TRUE(delegate->failureDisplayed);
    expectFailureDisplay("磁盘空间不足");
    EXPECT_EQ(application.attentionRequests(), std::vector<AttentionRequest>{AttentionRequest::informational});

    // A changed message and many more ticks change nothing, and ask for attention no more.
    writeFile(sessionDirectory / "install-failed.json", R"({"message": "changed"})");
    // At 50 s the text for a slower installation would be due, but a displayed failure keeps its
    // place.
    advanceToElapsed(50);
    expectFailureDisplay("磁盘空间不足");
    EXPECT_EQ(application.attentionRequests().size(), 1u);
    EXPECT_FALSE(delegate->completed);
    EXPECT_TRUE(delegate->pollTimer && delegate->pollTimer->isValid());

    // Success still replaces the failure.
    touch("app-ready.json");
    advanceToElapsed(50.25);
    expectSuccessDisplay();
    EXPECT_TRUE(exists("presenter-finished"));
    // Exactly the 0.55 s pause plus the 0.2 s fade.
    advance(0.75);
    EXPECT_TRUE(application.isTerminated());
}

TEST_F(SessionPolling, FailureThenCancelQuitsAtOnce) {
    launch();
    // A directory counts as an existing report but cannot be read as one, so the failure shows
    // with the fallback text.
    fs::create_directory(sessionDirectory / "install-failed.json");
    advanceToElapsed(0.25);
    expectFailureDisplay("安装未能完成，请重新打开 kestrova 后重试。");
    touch("cancel");
    advanceToElapsed(0.5);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_FALSE(exists("presenter-finished"));
}

TEST_F(SessionPolling, RemovedFailureReportKeepsItsTextsUntilTheLongWait) {
    launch();
    // The report holds no message, which gives the fallback text.
    touch("install-failed.json");
    advanceToElapsed(10);
    fs::remove(sessionDirectory / "install-failed.json");
    // Past 45 s and without the report, the failure texts still stand; the slower-installation
    // text does not replace them.
    advanceToElapsed(60);
    expectFailureDisplay("安装未能完成，请重新打开 kestrova 后重试。");
    advanceToElapsed(120);
    EXPECT_EQ(title(), longWaitTitle);
    EXPECT_EQ(detail(), longWaitDetail);
    EXPECT_EQ(footer(), longWaitFooter);
    advanceToElapsed(130);
    EXPECT_EQ(detail(), longWaitDetail);
    // The one request came from the failure; the long wait that follows adds none.
    EXPECT_EQ(application.attentionRequests().size(), 1u);
}

// While only progress shows, the window stays out of the taskbar. Once the action row waits for
// the user, whose application has been closed for the update, the window is listed for task
// switching and asks for attention, once.
struct ActionRowCase {
    const char* name;
    bool failure;
    // The tick at which the row must appear. It has to be a multiple of the 0.25 s poll interval,
    // because the test checks one tick earlier that nothing shows yet.
    platform::Seconds rowShownAt;
};

class ActionRowNotice : public PresenterFixture, public ::testing::WithParamInterface<ActionRowCase> {};

TEST_P(ActionRowNotice, ListsTheWindowAndAsksForAttentionOnceWhenTheRowAppears) {
    using platform::ActivationPolicy;
    application.setActivationPolicy(ActivationPolicy::accessory); // as the program starts
    launch();
    advanceToElapsed(GetParam().rowShownAt - 0.25);
    EXPECT_TRUE(delegate->actionStack->isHidden());
    EXPECT_EQ(application.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(application.attentionRequests().empty());

    // Written between two ticks, so the next one finds it. The long-wait case writes nothing and
    // relies on time alone.
    if (GetParam().failure) writeFile(sessionDirectory / "install-failed.json", R"({"message": "x"})");
    advanceToElapsed(GetParam().rowShownAt);
    EXPECT_FALSE(delegate->actionStack->isHidden());
    EXPECT_EQ(application.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(application.attentionRequests(), std::vector<AttentionRequest>{AttentionRequest::informational});

    // Past the long wait, after a failure too: no second request.
    advanceToElapsed(200);
    // In the failure case the long-wait threshold has passed by now as well, so two causes for the
    // row still make one request.
    EXPECT_EQ(application.attentionRequests().size(), 1u);
    EXPECT_EQ(application.activationPolicy(), ActivationPolicy::regular);
}

// The failure comes at 30 s, well before the long wait at 120 s, so the two causes cannot be
// confused. The names become part of the test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SessionPolling, ActionRowNotice,
                         ::testing::Values(ActionRowCase{"failure", true, 30}, ActionRowCase{"longWait", false, 120}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionPolling, DanglingLinksDoNotCountAndDirectoriesDo) {
    launch();
    fs::create_symlink(sessionDirectory / "nowhere", sessionDirectory / "cancel");
    fs::create_symlink(sessionDirectory / "nowhere", sessionDirectory / "app-ready.json");
    advanceToElapsed(2);
    EXPECT_FALSE(application.isTerminated());
    EXPECT_FALSE(delegate->completed);
    // The dangling link still occupies the name, so it has to go before a directory can be made
    // there.
    fs::remove(sessionDirectory / "app-ready.json");
    fs::create_directory(sessionDirectory / "app-ready.json");
    advanceToElapsed(2.25);
    EXPECT_TRUE(delegate->completed);
}

TEST_F(SessionPolling, WithoutASessionDirectoryTheTimeDisplaysStillFollow) {
    // A regular file in the way: the directory can never be made.
    writeFile(temporary.path() / "blocked", "");
    sessionDirectory = temporary.path() / "blocked" / "session";
    create();
    application.finishLaunching();
    advanceToElapsed(45);
    EXPECT_EQ(detail(), slowerDetail);
    advanceToElapsed(120);
    EXPECT_EQ(title(), longWaitTitle);
    // The ticks must not have replaced the blocking file or made anything below it.
    EXPECT_FALSE(fs::exists(sessionDirectory));
}

TEST_F(SessionPolling, ElapsedTimeCountsFromCreationAndFollowsTheWallClock) {
    create();
    advance(1.0); // launching finishes a second after the presenter started
    std::filesystem::create_directories(sessionDirectory);
    application.finishLaunching();
    advance(0.25);
    // Counted from the end of launching it would be only 0.25 s, and the first text would still
    // show.
    EXPECT_EQ(detail(), installingDetail) << "1.25 s since creation at the first tick";

    application.clock().jumpWallClock(3600);
    advance(0.25);
    EXPECT_EQ(title(), longWaitTitle) << "a wall clock set forward reaches the long wait";
    // Elapsed time is now about an hour below zero, so no threshold is reached, yet the long-wait
    // display must not be taken back.
    application.clock().jumpWallClock(-7200);
    advance(0.25);
    EXPECT_EQ(detail(), longWaitDetail) << "a wall clock set back before the start shows no time text";
    EXPECT_EQ(title(), longWaitTitle);
    advance(10);
    // The timer does not depend on the wall clock, so neither jump may stop it.
    EXPECT_TRUE(delegate->pollTimer && delegate->pollTimer->isValid());
}

TEST_F(SessionPolling, MissingViewsAreSkippedWhileTheOtherStepsRun) {
    launch();
    // From here on title() is of no use, since its label is gone. The detail label stays, to show
    // that the steps around the missing views still ran.
    delegate->titleLabel.reset();
    delegate->actionStack.reset();
    delegate->progressIndicator.reset();
    writeFile(sessionDirectory / "install-failed.json", R"({"message": "x"})");
    advanceToElapsed(0.25);
    EXPECT_TRUE(delegate->failureDisplayed);
    EXPECT_EQ(detail(), "x");
    // The request for attention must not depend on the action row being there.
    EXPECT_EQ(application.attentionRequests().size(), 1u);
    touch("app-ready.json");
    advanceToElapsed(0.5);
    EXPECT_TRUE(exists("presenter-finished"));
}

} // namespace
} // namespace kestrova::testing

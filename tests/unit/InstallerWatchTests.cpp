/*
 * Checks what the presenter does when the installer process it was told to watch ends. A fake
 * process watcher lets a test end that process at a chosen moment of a virtual clock. From then on
 * the other side has three seconds to leave a word as a file; if none comes and the run is not
 * decided otherwise, the window shows a failure of its own. Most cases are table rows that place a
 * file or a user's action before or after that check and compare the display that results. The
 * last test follows the marker written when the user reopens the application.
 */
#include "PresenterFixture.h"
#include "platform/DateFormatter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>

namespace kestrova::testing {
namespace {

using platform::AttentionRequest;

constexpr std::string_view installerLostDetail = "安装未能完成，请重新打开 kestrova 后重试。";
constexpr std::string_view installingDetail = "正在安装新版本，请稍候…";
constexpr std::string_view failureTitle = "更新未能完成";
constexpr std::string_view failureFooter = "你可以重新打开应用，已下载的更新不会影响现有数据";
constexpr std::string_view successTitle = "更新完成";
// The message in this report differs from installerLostDetail. Both failures share title and
// footer, so the detail is what tells them apart.
constexpr std::string_view failureReport = R"({"message":"磁盘已满"})";
// Must be the number that launchWatching() passes by default, as the tests end the process by this
// value.
constexpr int installerPid = 4242;

class InstallerWatchFixture : public PresenterFixture {
public:
    // For the steps a table row takes before the installer ends.
    using PresenterFixture::advance;
    using PresenterFixture::application;
    using PresenterFixture::delegate;
    using PresenterFixture::sessionDirectory;

protected:
    // Launches with `pid` as the installer option. The text is not converted here, so a test can
    // also pass values that are no valid process number.
    void launchWatching(std::string_view pid = "4242") {
        pidText = std::string(pid);
        launch({"--target-version", "1.3.0", "--installer-pid", pidText});
    }
    platform::headless::FakeProcessWatcher& processes() { return application.fakeProcessWatcher(); }
    // True for the complete display of a lost installer: its three texts, visible buttons, and a
    // bar that stands still at zero. A failure the installer reported itself gives false, because
    // its detail is another one.
    bool showsInstallerLost() const {
        return title() == failureTitle && detail() == installerLostDetail && footer() == failureFooter &&
               !delegate->actionStack->isHidden() && !delegate->progressIndicator->isIndeterminate() &&
               !delegate->progressIndicator->isAnimating() && delegate->progressIndicator->doubleValue() == 0;
    }

    // Owns the text behind the view given to launch(), so that it lives as long as the fixture.
    std::string pidText;
};

// The installer ends at 5.1 s, between two ticks, so the check falls at 8.1 s, between two ticks
// too; a file the other side writes after the end decides what happens instead.
struct AfterTheEndCase {
    // A row without `file` ignores `writtenAt`, and a row with `terminated` ignores the expected
    // texts, since the test returns before comparing them. `writtenAt` has to lie between 5.1 and
    // 8.0999 because the clock goes forward through these times.
    const char* name;
    std::optional<std::string_view> file;
    platform::Seconds writtenAt;
    bool terminated;
    std::string_view expectedTitle;
    std::string_view expectedDetail;
    friend void PrintTo(const AfterTheEndCase& row, std::ostream* out) { *out << row.name; }
};

class AfterTheInstallersEnd : public InstallerWatchFixture, public ::testing::WithParamInterface<AfterTheEndCase> {};

TEST_P(AfterTheInstallersEnd, ThreeSecondsWithoutAWordShowTheFailure) {
    const auto& row = GetParam();
    launchWatching();
    // A multiset, so a process watched twice would show as two entries and fail.
    EXPECT_EQ(processes().watchedProcesses(), std::multiset<int>{installerPid});
    advanceToElapsed(5.1);
    processes().endProcess(installerPid);
    if (row.file) {
        advanceToElapsed(row.writtenAt);
        // Only the failure report has content; cancel and app-ready.json act by being there.
        writeFile(sessionDirectory / *row.file, *row.file == "install-failed.json" ? failureReport : "");
    }
    // The end at 5.1 s puts the check at 8.1 s, and this stops just short of it.
    advanceToElapsed(8.0999);
    if (!row.file) {
        EXPECT_EQ(detail(), installingDetail) << "not before the 3 s";
    }
    // Past the check at 8.1 s and the tick at 8.25 s. A file written at 8.05 s misses the tick at
    // 8.0 s, is found by the check, and is displayed by the tick at 8.25 s.
    advanceToElapsed(8.3);
    // A success is still on display here: seen at 8.0 s, it terminates 0.75 s later, at 8.75 s. Of
    // these rows, cancel alone has ended the run by now.
    ASSERT_EQ(application.isTerminated(), row.terminated);
    if (row.terminated) return;
    EXPECT_EQ(title(), row.expectedTitle);
    EXPECT_EQ(detail(), row.expectedDetail);
    if (!row.file) {
        EXPECT_TRUE(showsInstallerLost());
    }
    EXPECT_EQ(processes().liveWatchCount(), 0u) << "the watch is dropped once it has told";
}

INSTANTIATE_TEST_SUITE_P(
    InstallerWatch, AfterTheInstallersEnd,
    ::testing::Values(
        AfterTheEndCase{"nothingComes", std::nullopt, 0, false, failureTitle, installerLostDetail},
        AfterTheEndCase{"cancel", "cancel", 6.0, true, "", ""},
        AfterTheEndCase{"appReady", "app-ready.json", 7.9, false, successTitle, "正在打开 kestrova…"},
        AfterTheEndCase{"installFailed", "install-failed.json", 7.0, false, failureTitle, "磁盘已满"},
        // After the last tick before the check: the check sees the file and leaves it to the next tick.
        AfterTheEndCase{"appReadyJustBeforeTheCheck", "app-ready.json", 8.05, false, successTitle,
                        "正在打开 kestrova…"}),
    [](const auto& row) { return std::string(row.param.name); });

using InstallerWatch = InstallerWatchFixture;

// Follows a lost installer far beyond the check, to show that the failure display is stable and
// yet not final.
TEST_F(InstallerWatch, TheFailureAsksForAttentionOnceAndTheLongWaitNeverFollows) {
    launchWatching();
    advanceToElapsed(30);
    processes().endProcess(installerPid);
    // Three seconds after the end at 30 s; the failure must be there at exactly this time.
    advanceToElapsed(33);
    EXPECT_TRUE(showsInstallerLost());
    EXPECT_EQ(application.attentionRequests(), std::vector{AttentionRequest::informational});
    EXPECT_TRUE(delegate->installerEnded);

    // The long-wait display would say the installation may still be running.
    advanceToElapsed(200);
    EXPECT_TRUE(showsInstallerLost());
    EXPECT_FALSE(delegate->longWaitActionsDisplayed);
    EXPECT_EQ(application.attentionRequests().size(), 1u);

    // The other side can still end the run as ever.
    touch("app-ready.json");
    // One tick is enough for a late success to replace the failure and write its marker, although
    // the installer process has long ended.
    advance(0.25);
    EXPECT_EQ(title(), successTitle);
    EXPECT_TRUE(exists("presenter-finished"));
}

TEST_F(InstallerWatch, AnEndDuringTheLongWaitReplacesItsTexts) {
    launchWatching();
    // The long wait begins at 120 s, so its display is up before the installer ends and has to
    // give way to the failure at 128 s.
    advanceToElapsed(125);
    ASSERT_TRUE(delegate->longWaitActionsDisplayed);
    processes().endProcess(installerPid);
    advanceToElapsed(128.25);
    EXPECT_TRUE(showsInstallerLost());
}

TEST_F(InstallerWatch, WithoutTheOptionNothingIsWatched) {
    launch();
    EXPECT_EQ(processes().liveWatchCount(), 0u);
    // Without the option the delegate holds no watch at all, so an ending process has no way to
    // start the three seconds.
    EXPECT_FALSE(delegate->installerWatch);
}

// `watched` and `lost` are separate because a number that no process has is still handed to the
// watcher, which then reports its end. Values that are no positive number never reach the watcher.
struct StartValueCase {
    const char* name;
    std::string_view value;
    bool goneAtStart;
    bool watched;
    bool lost; // the failure at 3 s, and no long wait
    friend void PrintTo(const StartValueCase& row, std::ostream* out) { *out << row.name; }
};

class InstallerAtStart : public InstallerWatchFixture, public ::testing::WithParamInterface<StartValueCase> {};

TEST_P(InstallerAtStart, ANumberNoProcessHasCountsAsEndedAndOtherValuesAsNoOption) {
    const auto& row = GetParam();
    // Has to come before the launch, as that is when the watch is made.
    if (row.goneAtStart) processes().forgetProcess(installerPid);
    launchWatching(row.value);
    // Still one watch for the missing process: its end is not told inside the call that starts
    // watching but on a later turn of the loop.
    EXPECT_EQ(processes().liveWatchCount(), row.watched ? 1u : 0u);
    advanceToElapsed(2.9);
    EXPECT_EQ(detail(), installingDetail);
    // A process missing from the start counts as ended at about 0 s, so the failure is due at
    // about 3 s: not yet at 2.9 s and there at 3.25 s.
    advanceToElapsed(3.25);
    EXPECT_EQ(showsInstallerLost(), row.lost);
    // Otherwise the run is the one installers know, up to the long wait.
    advanceToElapsed(120);
    // At 120 s a run without a lost installer shows the long wait. A run that lost it stays with
    // the failure, so the two are exact opposites in each row.
    EXPECT_EQ(delegate->longWaitActionsDisplayed, !row.lost);
}

INSTANTIATE_TEST_SUITE_P(InstallerWatch, InstallerAtStart,
                         ::testing::Values(StartValueCase{"noSuchProcess", "4242", true, true, true},
                                           StartValueCase{"running", "4242", false, true, false},
                                           StartValueCase{"notANumber", "abc", false, false, false},
                                           StartValueCase{"zero", "0", false, false, false},
                                           StartValueCase{"negative", "-4242", false, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// One way for the run to be decided before the check. `before` receives the fixture because the
// function in the table is not one of its members, which is why the fixture makes some names
// public.
struct DecidedCase {
    const char* name;
    std::function<void(InstallerWatchFixture&)> before;
    std::string_view expectedTitle;
    // None where the time step sets the detail on the next tick.
    std::optional<std::string_view> expectedDetail;
    friend void PrintTo(const DecidedCase& row, std::ostream* out) { *out << row.name; }
};

class EndAfterTheRunIsDecided : public InstallerWatchFixture, public ::testing::WithParamInterface<DecidedCase> {};

TEST_P(EndAfterTheRunIsDecided, ChangesNothing) {
    // The installer ends at 10 s; the run is decided at 12.5 s, before the check at 13 s.
    const auto& row = GetParam();
    launchWatching();
    advanceToElapsed(10);
    processes().endProcess(installerPid);
    advanceToElapsed(12.5);
    row.before(*this);
    // Counted after the deciding step, since a reported failure asks for attention itself. The
    // check at 13 s must add nothing to that.
    const auto attention = application.attentionRequests().size();
    // Past the check at 13.0 s but before 13.3 s, when the reopened application's 0.8 s are over
    // and the window would begin to fade.
    advanceToElapsed(13.1);
    ASSERT_FALSE(application.isTerminated());
    EXPECT_FALSE(showsInstallerLost());
    EXPECT_EQ(title(), row.expectedTitle);
    if (row.expectedDetail) {
        EXPECT_EQ(detail(), *row.expectedDetail);
    }
    EXPECT_EQ(application.attentionRequests().size(), attention);
}

INSTANTIATE_TEST_SUITE_P(
    InstallerWatch, EndAfterTheRunIsDecided,
    ::testing::Values(
        // Reported, then taken away: the installer's own message stays, it said how it went.
        DecidedCase{"installersOwnFailure",
                    [](InstallerWatchFixture& fixture) {
                        writeFile(fixture.sessionDirectory / "install-failed.json", failureReport);
                        // The tick at 12.75 s displays the report.
                        fixture.advance(0.25);
                        // With the file gone, the check at 13 s finds nothing in the directory.
                        // The message must hold because the failure was already reported, not
                        // because the file is still there.
                        std::filesystem::remove(fixture.sessionDirectory / "install-failed.json");
                    },
                    failureTitle, "磁盘已满"},
        DecidedCase{"userReopenedTheApplication",
                    [](InstallerWatchFixture& fixture) {
                        fixture.delegate->retryOpenApp();
                        // Request 0 is the press just before it. Without an error this means the
                        // application has started, which settles the run even though the installer
                        // left no word.
                        fixture.application.recordingWorkspace().completeOpenRequest(0, std::nullopt);
                        fixture.advance(0);
                    },
                    "正在启动 kestrova", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct ReopenCase {
    const char* name;
    // Has to be a time at which the buttons are shown: any tick after a reported failure, or 120 s
    // and later without one.
    platform::Seconds pressedAt;
    bool failureReported;
    std::optional<std::string_view> openError;
    friend void PrintTo(const ReopenCase& row, std::ostream* out) { *out << row.name; }
};

class ReopenedMarker : public PresenterFixture, public ::testing::WithParamInterface<ReopenCase> {};

// The marker tells the other side that the application was opened by the user and not by a
// success. It is expected the moment the start is confirmed, well before the window begins to
// fade.
TEST_P(ReopenedMarker, IsWrittenWhenTheApplicationStartedBeforeTheFade) {
    const auto& row = GetParam();
    launch();
    // Written before the clock moves, so a tick displays the failure before `pressedAt` is
    // reached.
    if (row.failureReported) writeFile(sessionDirectory / "install-failed.json", failureReport);
    advanceToElapsed(row.pressedAt);
    ASSERT_FALSE(delegate->actionStack->isHidden());
    delegate->retryOpenApp();
    // Gives a marker written too early, on the press itself, time to appear while the request is
    // still pending.
    advance(0.1);
    EXPECT_FALSE(exists("presenter-reopened")) << "not before the application has started";
    std::optional<platform::Error> error;
    if (row.openError) error = platform::Error{std::string(*row.openError)};
    application.recordingWorkspace().completeOpenRequest(0, error);
    advance(0);
    EXPECT_FALSE(exists("presenter-finished")) << "that one is for success alone";
    if (row.openError) {
        EXPECT_FALSE(exists("presenter-reopened"));
        // A failed opening ends the case here: no marker, and the window stays for another
        // attempt.
        return;
    }
    ASSERT_TRUE(exists("presenter-reopened"));
    // The clock has not moved since the answer, so the time in the marker must equal the current
    // time exactly.
    EXPECT_EQ(readFile(sessionDirectory / "presenter-reopened"), platform::iso8601String(application.wallClock().now()));
    // Ten characters of date, a T, eight of time and a Z make 20, so there is no fraction of a
    // second and no newline.
    EXPECT_EQ(readFile(sessionDirectory / "presenter-reopened").size(), 20u);
    EXPECT_EQ(delegate->window->alphaValue(), 1.0) << "written before the fade";
    // The 0.8 s wait and the 0.2 s fade need 1.0 s; the rest is margin.
    advance(1.1);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_FALSE(exists("presenter-finished"));
}

INSTANTIATE_TEST_SUITE_P(Reopening, ReopenedMarker,
                         ::testing::Values(ReopenCase{"fromTheFailureDisplay", 20, true, std::nullopt},
                                           ReopenCase{"fromTheLongWait", 121, false, std::nullopt},
                                           ReopenCase{"openFails", 121, false, "无法打开应用“kestrova.app”"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kestrova::testing

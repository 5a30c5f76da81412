// Text from outside the presenter as the window shows it: the installer's message, versions from
// the command line and the workspace's error texts, on the headless backend.
#include "PresenterFixture.h"

#include "platform/TextServices.h"

#include <gtest/gtest.h>

namespace kestrova::testing {
namespace {

using namespace std::string_literals;

// One presenter per case, each on its own headless application, sharing the session directory.
class OutsideText : public PresenterFixture {
protected:
    struct Run {
        platform::headless::HeadlessApplication application;
        std::shared_ptr<app::PresenterAppDelegate> delegate;
    };

    std::unique_ptr<Run> launched(std::vector<std::string_view> extra = {}) {
        auto run = std::make_unique<Run>();
        run->delegate = std::make_shared<app::PresenterAppDelegate>(argumentsWith(std::move(extra)), run->application);
        run->application.setDelegate(run->delegate);
        std::filesystem::create_directories(sessionDirectory);
        run->application.finishLaunching();
        return run;
    }
};

constexpr std::string_view fallback = "安装未能完成，请重新打开 kestrova 后重试。";

TEST_F(OutsideText, InstallersMessageReachesTheDetailWholeWithControlsShownAsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string message; // as JSON string contents
        std::string detail;
    };
    const Case cases[] = {
        {"NUL inside", R"(磁盘已满\u0000 (E042 …))", "磁盘已满\ufffd (E042 …)"},
        {"NUL alone", R"(\u0000)", std::string(fallback)},
        {"controls and invisibles only", R"( \u0007\u001b\u0085\u200b\ufeff\t )", std::string(fallback)},
        {"terminal colours", R"(\u001b[31mE042\u001b[0m)", "\ufffd[31mE042\ufffd[0m"},
        {"C1 and DEL", R"(\u009bx\u007f)", "\ufffdx\ufffd"},
        {"tabs and line breaks kept", R"(line one\r\nline two\n\tE042)", "line one\r\nline two\n\tE042"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = launched();
        writeFile(sessionDirectory / "install-failed.json", "{\"message\": \"" + c.message + "\"}");
        run->application.clock().advance(0.25);
        ASSERT_TRUE(run->delegate->failureDisplayed);
        EXPECT_EQ(run->delegate->detailLabel->stringValue(), c.detail);
    }
}

TEST_F(OutsideText, VersionsThatAreNotUtf8OrHoldControlsAreShownAsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        std::string footer;
        std::string successFooter;
    };
    const Case cases[] = {
        // 版本 in GBK, as an installer reading a VERSION file may pass it: B0 is not UTF-8, while
        // E6 B1 BE happens to be U+6C7E.
        {"GBK", "\xb0\xe6\xb1\xbe" "1.0", "2.0\xc0", "完成后将自动重新打开  ·  \ufffd\u6c7e1.0 → 2.0\ufffd",
         "已更新至 2.0\ufffd"},
        {"escape sequence", "1.0", "\x1b[2J2.0", "完成后将自动重新打开  ·  1.0 → \ufffd[2J2.0", "已更新至 \ufffd[2J2.0"},
        {"same invalid bytes", "\xff", "\xff", "完成后将自动重新打开", "已更新至 \ufffd"},
        {"different invalid bytes", "\xfe", "\xff", "完成后将自动重新打开  ·  \ufffd → \ufffd", "已更新至 \ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = launched({"--source-version", c.source, "--target-version", c.target});
        EXPECT_EQ(run->delegate->footerLabel->stringValue(), c.footer);
        touch("app-ready.json");
        run->application.clock().advance(0.25);
        EXPECT_EQ(run->delegate->footerLabel->stringValue(), c.successFooter);
        std::filesystem::remove(sessionDirectory / "app-ready.json");
    }
}

TEST_F(OutsideText, WorkspaceErrorTextIsShownDisplayable) {
    launch();
    touch("install-failed.json");
    advanceToElapsed(0.25);
    delegate->retryOpenApp();
    application.recordingWorkspace().completeOpenRequest(0, platform::Error{"无法打开应用“\xb0\xe6.app”：\x01"});
    advance(0);
    EXPECT_EQ(detail(), "无法打开应用“\ufffd\ufffd.app”：\ufffd");
}

} // namespace
} // namespace kestrova::testing

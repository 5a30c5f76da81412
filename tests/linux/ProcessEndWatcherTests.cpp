// The end of another process on a real GLib main loop, by pidfd and by the fallback that looks
// for the process: real processes (a `sleep` this test starts and kills), no timing asserted
// beyond generous bounds.
#include "platform/linux/process/ProcessEndWatcher.h"

#include "MainLoopTurning.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace kestrova::platform::linux {
namespace {

using kestrova::desktoptest::runUntil;

// A process that is not the watcher's concern until it is killed: `sleep`, reaped by this test.
pid_t startSleep() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// An identifier no process has: a child that has ended and been reaped.
pid_t goneIdentifier() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class ProcessEndWatcherTest : public ::testing::TestWithParam<ProcessEndWatcher::Method> {};

TEST_P(ProcessEndWatcherTest, TellsOnceWhenTheProcessEndsAndNotBefore) {
    ProcessEndWatcher watcher(GetParam());
    const pid_t pid = startSleep();
    ASSERT_GT(pid, 0);
    int told = 0;
    auto watch = watcher.watchProcessEnd(pid, [&] { ++told; });
    EXPECT_FALSE(runUntil([&] { return told > 0; }, 0.6)) << "told while the process runs";
    // Killed and left a zombie (not reaped yet), as an installer whose parent has not looked yet.
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(runUntil([&] { return told > 0; }));
    ::waitpid(pid, nullptr, 0);
    runUntil([] { return false; }, 0.6);
    EXPECT_EQ(told, 1);
}

TEST_P(ProcessEndWatcherTest, AnIdentifierNoProcessHasIsToldInALaterPass) {
    ProcessEndWatcher watcher(GetParam());
    bool told = false;
    auto watch = watcher.watchProcessEnd(goneIdentifier(), [&] { told = true; });
    EXPECT_FALSE(told) << "never inside the call";
    EXPECT_TRUE(runUntil([&] { return told; }, 5));
}

TEST_P(ProcessEndWatcherTest, ADroppedWatchTellsNothing) {
    ProcessEndWatcher watcher(GetParam());
    const pid_t pid = startSleep();
    bool told = false;
    auto watch = watcher.watchProcessEnd(pid, [&] { told = true; });
    watch.reset();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto gone = watcher.watchProcessEnd(goneIdentifier(), [] {});
    gone.reset();
    runUntil([] { return false; }, 0.8);
    EXPECT_FALSE(told);
}

TEST(ProcessEndWatcher, AProcessThatIsNotOurChildCountsAsRunning) {
    // PID 1 never ends; to a user without the right to signal it, kill(1, 0) answers EPERM.
    for (const auto method : {ProcessEndWatcher::Method::processDescriptor, ProcessEndWatcher::Method::looking}) {
        ProcessEndWatcher watcher(method);
        bool told = false;
        auto watch = watcher.watchProcessEnd(1, [&] { told = true; });
        EXPECT_FALSE(runUntil([&] { return told; }, 0.6));
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ProcessEndWatcherTest,
                         ::testing::Values(ProcessEndWatcher::Method::processDescriptor,
                                           ProcessEndWatcher::Method::looking),
                         [](const auto& method) {
                             return method.param == ProcessEndWatcher::Method::processDescriptor ? "pidfd" : "looking";
                         });

} // namespace
} // namespace kestrova::platform::linux

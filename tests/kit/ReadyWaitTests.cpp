/*
 * Exercises the wait for the presenter's ready marker with real directories, threads and child
 * processes. A wait ends in one of four ways: the marker is there, the time is up, the presenter's
 * process is gone, or the path cannot be looked into, which yields a line of text in place of a
 * result. The wait blocks the test's own thread, so events that must come during it are produced
 * by a helper thread after 300 ms. Such a thread has to be joined before the objects it uses are
 * destroyed.
 */
#include "kit/ReadyWait.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using platform::FileURL;
using platform::PathKind;
using testing::TemporaryDirectory;

// Bounds for waits that end on an event: long enough for a loaded machine, never reached when
// the wait works.
constexpr double generousSeconds = 60;

FileURL url(const fs::path& path) { return FileURL::fileURLWithPath(path.string(), PathKind::directory); }

// The content is written under a temporary name and then renamed within the directory, so a waiter
// sees either no marker or a complete one. The stream is a temporary object and closes at the end
// of its statement, before the rename. Missing parent directories are made as well.
void writeMarker(const fs::path& directory) {
    fs::create_directories(directory);
    std::ofstream(directory / ".presenter-ready.tmp") << "2026-12-18T15:36:24Z";
    fs::rename(directory / ".presenter-ready.tmp", directory / "presenter-ready");
}

// When the wait returned an error line, the expectation records that text as the failure. The
// timedOut that follows only gives the caller a value, so that std::get does not throw.
ReadyWaitResult result(const std::variant<ReadyWaitResult, std::string>& waited) {
    EXPECT_TRUE(std::holds_alternative<ReadyWaitResult>(waited)) << std::get<std::string>(waited);
    return std::holds_alternative<ReadyWaitResult>(waited) ? std::get<ReadyWaitResult>(waited)
                                                           : ReadyWaitResult::timedOut;
}

// A child process that ends when its pipe is closed, so the test decides when.
struct Child {
    Child() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            char byte;
            // The read returns 0 once the last write end of the pipe is closed. The child has to
            // close its own copy first, because otherwise it would keep the pipe open itself and
            // never end.
            while (::read(fds[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        release = fds[1];
    }
    // The order matters: waitpid blocks until the child has exited, and the child exits only after
    // end() has closed the pipe. Both calls do nothing if the test has made them already.
    ~Child() {
        end();
        reap();
    }
    void end() {
        if (release >= 0) ::close(release);
        release = -1;
    }
    void reap() {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
    int release = -1;
};

TEST(KitReadyWait, EndsOnceTheMarkerIsThereAlsoInADirectoryMadeMeanwhile) {
    TemporaryDirectory temporary;
    // The first directory exists before the wait starts. For the second one neither "made" nor
    // "later" exists until writeMarker creates both during the wait.
    for (const auto& session : {temporary.path() / "existing", temporary.path() / "made" / "later"}) {
        if (session.filename() == "existing") fs::create_directory(session);
        std::thread presenter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            writeMarker(session);
        });
        EXPECT_EQ(result(waitForPresenterReady(url(session), generousSeconds, std::nullopt)), ReadyWaitResult::ready)
            << session;
        presenter.join();
    }
}

// A bound of 0 still looks once: without the marker it reports timedOut, and with the marker in
// place it reports ready.
TEST(KitReadyWait, GivesUpAtTheBound) {
    TemporaryDirectory temporary;
    EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), 0, std::nullopt)), ReadyWaitResult::timedOut);
    EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), 0.3, std::nullopt)), ReadyWaitResult::timedOut);
    writeMarker(temporary.path());
    EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), 0, std::nullopt)), ReadyWaitResult::ready);
}

// A child that has ended but has not been waited for keeps its process id, so a check that only
// asks whether the id exists would still find it. The first block requires such a zombie to count
// as ended.
TEST(KitReadyWait, EndsWhenThePresenterEndsReapedOrNot) {
    TemporaryDirectory temporary;
    {
        // Not reaped: a shell that started the presenter in the background keeps its zombie.
        Child presenter;
        std::thread ending([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            presenter.end();
        });
        EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), generousSeconds, presenter.pid)),
                  ReadyWaitResult::presenterEnded);
        ending.join();
    }
    {
        // Already gone, and its number free.
        Child presenter;
        // reap() resets pid to -1, so the number is copied before.
        const pid_t gone = presenter.pid;
        presenter.end();
        presenter.reap();
        EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), generousSeconds, gone)),
                  ReadyWaitResult::presenterEnded);
    }
}

TEST(KitReadyWait, AMarkerWrittenJustBeforeThePresenterEndedCounts) {
    TemporaryDirectory temporary;
    Child presenter;
    writeMarker(temporary.path());
    presenter.end();
    presenter.reap();
    EXPECT_EQ(result(waitForPresenterReady(url(temporary.path()), generousSeconds, presenter.pid)),
              ReadyWaitResult::ready);
}

// A regular file stands where the directory should be. In contrast to a missing directory, which
// is waited for, this comes back as an error line although the bound is 60 seconds.
TEST(KitReadyWait, ADirectoryPathThatCanNeverHoldTheMarkerIsReportedAtOnce) {
    TemporaryDirectory temporary;
    std::ofstream(temporary.path() / "file") << "";
    const auto waited = waitForPresenterReady(url(temporary.path() / "file"), generousSeconds, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(waited));
    EXPECT_EQ(std::get<std::string>(waited), "kestrova-update-session: cannot look into " +
                                                 (temporary.path() / "file").string() + ": Not a directory\n");
}

} // namespace
} // namespace kestrova::kit

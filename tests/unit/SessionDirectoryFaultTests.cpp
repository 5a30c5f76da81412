// Faults of the file system under the presenter's session directory, on real files.
#include "PresenterFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

// A small tmpfs mounted for the test, or nothing where mounting is not allowed.
class SmallFileSystem {
public:
    // The directory must exist before something can be mounted on it. A refused mount is only
    // recorded, so that the test can ask mounted() and skip itself.
    SmallFileSystem(const fs::path& where, const char* options) : where_(where) {
        fs::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallFileSystem() {
        // Only a mount that succeeded is undone. MNT_DETACH takes it out of the tree even while a
        // file on it is still open, where a plain unmount would fail as busy.
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// Writes blocks until the file system takes no more. A short write still counts as progress, so
// the loop ends at the first call that returns nothing or an error. The assertion leaves only this
// helper, not the test that called it.
void fillUp(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

using SessionDirectoryFaults = PresenterFixture;

TEST_F(SessionDirectoryFaults, FullFileSystemKeepsTheOldMarkerWholeAndTheWindowGoesOn) {
    SmallFileSystem small(sessionDirectory, "size=64k,mode=0755");
    if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs privileges";
    launch();
    advance(0.15);
    const std::string first = readFile(sessionDirectory / "presenter-ready");
    ASSERT_EQ(first.size(), 20u);
    fillUp(sessionDirectory / "filler");

    // Five seconds later a new marker would hold another timestamp, so finding the first text
    // again proves that the old file stayed, not that an equal one was written.
    advance(5);
    delegate->markPresenterReady();
    EXPECT_EQ(readFile(sessionDirectory / "presenter-ready"), first) << "a failed write leaves the old marker as it was";
    touch("app-ready.json");
    advance(0.25);
    EXPECT_TRUE(delegate->completed);
    EXPECT_FALSE(exists("presenter-finished"));
    // One second covers the 0.55 s pause and the 0.2 s fade that come between success and
    // termination.
    advance(1);
    EXPECT_TRUE(application.isTerminated()) << "the finish follows even though the marker could not be written";
    for (const auto& entry : fs::directory_iterator(sessionDirectory)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "temporary file left: " << entry.path();
    }
}

TEST_F(SessionDirectoryFaults, ReadOnlySessionDirectoryWritesNoMarkerAndStillFollowsTheInstaller) {
    fs::create_directories(sessionDirectory);
    std::unique_ptr<SmallFileSystem> readOnly;
    // Permission bits do not stop root, so root gets a file system remounted read-only, while
    // other users get a directory without write permission.
    if (::geteuid() == 0) {
        readOnly = std::make_unique<SmallFileSystem>(sessionDirectory, "size=64k");
        if (!readOnly->mounted()) GTEST_SKIP() << "mounting a tmpfs needs privileges";
        // The installer's file has to be there before the remount, because nothing can be created
        // afterwards.
        writeFile(sessionDirectory / "app-ready.json", "");
        ASSERT_EQ(::mount(nullptr, sessionDirectory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        writeFile(sessionDirectory / "app-ready.json", "");
        // Read and execute stay, so entries can still be looked up and only creating them fails.
        fs::permissions(sessionDirectory, fs::perms::owner_read | fs::perms::owner_exec);
    }
    launch();
    advance(0.25);
    EXPECT_FALSE(exists("presenter-ready"));
    EXPECT_FALSE(exists("presenter-finished"));
    EXPECT_TRUE(delegate->completed);
    advance(1);
    EXPECT_TRUE(application.isTerminated());
}

// Each cause is told once, as one line naming the path and the system's reason, however many
// ticks and markers meet it; nothing else changes.
TEST_F(SessionDirectoryFaults, AFileProblemIsToldOnceOnStandardError) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::vector<std::string> lines; // {dir} is the session directory
    };
    // The first row expects two lines because writing a marker and looking for the installer's
    // files are separate causes. The write comes first, since the marker is tried at launch,
    // before the first tick.
    const Case cases[] = {
        {"a regular file where the directory should be",
         [](const fs::path& dir) { writeFile(dir, ""); },
         {"cannot write {dir}: Not a directory", "cannot read the session directory {dir}: Not a directory"}},
        {"a directory that can be read", [](const fs::path& dir) { fs::create_directories(dir); }, {}},
        {"missing (made by the first marker)", [](const fs::path&) {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory here;
        const fs::path dir = here.path() / "session";
        row.prepare(dir);
        // Every row has its own directory, application and delegate, so a problem told in one row
        // cannot silence the next.
        platform::headless::HeadlessApplication app;
        const std::string path = dir.string();
        auto presenter = std::make_shared<app::PresenterAppDelegate>(
            *app::PresenterArguments::parse({"p", "--session-dir", path, "--app-path", "/opt/k.app"}), app);
        app.setDelegate(presenter);
        ::testing::internal::CaptureStderr();
        app.finishLaunching();
        // Ten seconds bring many ticks, then comes a second marker and ten seconds more, so both
        // causes are met again after they were told.
        app.clock().advance(10);
        presenter->writeMarker("presenter-finished");
        app.clock().advance(10);
        const std::string told = ::testing::internal::GetCapturedStderr();
        std::string expected;
        // The line is taken by value because its placeholder is replaced; 5 is the length of
        // "{dir}".
        for (std::string line : row.lines) {
            line.replace(line.find("{dir}"), 5, path);
            expected += "KestrovaUpdatePresenter: " + line + "\n";
        }
        EXPECT_EQ(told, expected);
        EXPECT_EQ(presenter->detailLabel->stringValue(), "正在安装新版本，请稍候…") << "the texts still follow the time";
        EXPECT_FALSE(app.isTerminated());
    }
}

TEST_F(SessionDirectoryFaults, SessionDirectoryRemovedWhileRunning) {
    launch();
    advance(0.5);
    // The directory goes away under a running poll timer, and the ticks up to 2 s must go on
    // changing the texts without it.
    fs::remove_all(sessionDirectory);
    advanceToElapsed(2);
    EXPECT_EQ(detail(), "正在安装新版本，请稍候…");
    // The installer makes the directory again and reports success: the presenter follows.
    fs::create_directories(sessionDirectory);
    touch("app-ready.json");
    advanceToElapsed(2.25);
    EXPECT_TRUE(delegate->completed);
    EXPECT_EQ(readFile(sessionDirectory / "presenter-finished").size(), 20u);
}

TEST_F(SessionDirectoryFaults, ReaderInAnotherProcessSeesOnlyAbsentOrCompleteMarkers) {
    fs::create_directories(sessionDirectory);
    create();
    const fs::path marker = sessionDirectory / "presenter-ready";
    // The pipe carries no bytes and only tells the child when to stop: its read fails with EAGAIN
    // while the parent holds the write end, and returns 0 once that is closed. The child must
    // close its own copy of the write end, or that end would never come.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The child reads as fast as it can until the writer is done, and fails on a partial read.
        ::close(ready[1]);
        ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
        const std::regex timestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
        long reads = 0;
        char byte;
        while (::read(ready[0], &byte, 1) < 0 && errno == EAGAIN) {
            const int fd = ::open(marker.c_str(), O_RDONLY);
            // An absent marker is allowed; the child simply looks again.
            if (fd < 0) continue;
            char buffer[64];
            // The buffer is larger than the 20 bytes of a marker, so a file that is too long is
            // noticed as well as one cut short.
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            // The length is tested first, so the string is built only from bytes that were read.
            // _exit keeps the child from running the test program's exit handlers.
            if (length != 20 || !std::regex_match(std::string(buffer, 20), timestamp)) ::_exit(1);
            ++reads;
        }
        ::_exit(reads > 0 ? 0 : 2);
    }
    ::close(ready[0]);
    for (int write = 0; write < 3000; ++write) {
        // The clock goes a year forward and a year back in turn, plus one second each time, so
        // every write replaces the marker with a different text.
        application.clock().jumpWallClock(86400.0 * 365 * (write % 2 == 0 ? 1 : -1) + 1);
        delegate->markPresenterReady();
    }
    ::close(ready[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a partial or wrong marker was read; 2: the reader never saw one";
}

// The process's creation mask as the kernel reports it, read without setting it; -1 if unknown.
long creationMaskSeenByTheKernel() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[4096];
    // One byte is kept free for the terminator that strstr needs.
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0) return -1;
    buffer[length] = '\0';
    const char* field = std::strstr(buffer, "Umask:");
    // Skips the six characters of the field name; strtol passes over the white space and reads
    // octal, so "0022" gives 18.
    return field ? std::strtol(field + 6, nullptr, 8) : -1;
}

TEST_F(SessionDirectoryFaults, WritingMarkersNeverChangesTheCreationMaskThatOtherThreadsSee) {
    const long mask = creationMaskSeenByTheKernel();
    // With a mask of 0, code that cleared the mask for a moment could not be told from code that
    // left it alone.
    if (mask <= 0) GTEST_SKIP() << "the kernel does not report the mask, or it is 0 already";
    fs::create_directories(sessionDirectory);
    create();
    // A thread stands in for one that starts a program while markers are written: whatever mask
    // it sees is the one the program would begin with.
    std::atomic<bool> writing = true;
    std::atomic<long> reads = 0;
    std::atomic<long> changed = 0;
    // The mask belongs to the whole process, so setting and restoring it around a write would show
    // up in this thread.
    std::thread observer([&] {
        while (writing) {
            if (creationMaskSeenByTheKernel() != mask) ++changed;
            ++reads;
        }
    });
    for (int write = 0; write < 3000; ++write) delegate->markPresenterReady();
    writing = false;
    // Joining first means the counters are final when they are checked.
    observer.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(changed.load(), 0) << "of " << reads.load() << " looks at the mask";

    struct stat status {};
    ASSERT_EQ(::stat((sessionDirectory / "presenter-ready").c_str(), &status), 0);
    // The marker gets the mode of an ordinarily created file: a mask of 022 gives 0644. A
    // temporary file's private 0600 must not remain on it.
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~static_cast<mode_t>(mask));
}

} // namespace
} // namespace kestrova::testing

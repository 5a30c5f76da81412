/*
 * Tests how items are shown in the desktop's file manager, and what opens when no file manager
 * answers. Private buses with fake file managers, or a silent socket, stand for the states a
 * session can be in, while openedFolders() tells which folders were opened instead. The first
 * tests call revealInFileViewer directly with a bus address; the later ones go through
 * DesktopWorkspace, whose call must return before the file manager has answered. Since the list of
 * opened folders outlives a single reveal, it is cleared before each new expectation.
 */
#include "platform/linux/workspace/DesktopFileViewer.h"
#include "platform/linux/workspace/DesktopWorkspace.h"

#include "DesktopTestFiles.h"
#include "FakeFileManager.h"
#include "IsolatedDesktopEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrova::platform::linux {
namespace {

using namespace kestrova::desktoptest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DesktopFileViewerTest : public ::testing::Test {
protected:
    // The list of opened folders is not a member of the fixture, so whatever an earlier test left
    // in it has to be dropped here.
    DesktopFileViewerTest() { forgetOpenedFolders(); }

    const fs::path& root() const { return directory.path(); }
    // The file URI of a path under the root, whose own characters need no escaping.
    std::string uriUnderRoot(std::string_view encodedRest) const { return "file://" + root().string() + std::string(encodedRest); }

    TemporaryDirectory directory;
};

// Uses names that need escaping: a space, a number sign that would otherwise begin a URI fragment,
// and characters outside ASCII.
TEST_F(DesktopFileViewerTest, FileManagerShowsTheItemsByTheirURIs) {
    writeFile(root() / "日志 #1.txt", "log\n");
    fs::create_directories(root() / "session dir");
    const PrivateSessionBus bus;
    FakeFileManager fileManager(bus.address(), FakeFileManager::Answer::succeed);

    // The folder is passed with a trailing slash, which must not appear in its URI.
    const auto outcome =
        revealInFileViewer({(root() / "日志 #1.txt").string(), (root() / "session dir").string() + "/"}, bus.address());

    EXPECT_EQ(outcome, RevealOutcome::shownByFileManager);
    const auto call = fileManager.waitForCall();
    ASSERT_TRUE(call);
    // 日 is the UTF-8 bytes E6 97 A5 and becomes %E6%97%A5, the space becomes %20 and the number
    // sign %23, while the slashes and the dot stay as they are.
    EXPECT_EQ(call->uris,
              (std::vector<std::string>{uriUnderRoot("/%E6%97%A5%E5%BF%97%20%231.txt"), uriUnderRoot("/session%20dir")}));
    EXPECT_EQ(call->startupId, "");
    EXPECT_TRUE(openedFolders().empty());
}

// A socket that accepts connections and never says anything, as a wedged bus.
class SilentListener {
public:
    explicit SilentListener(fs::path path) : path_(std::move(path)), fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The size bound keeps the copy inside sun_path and always terminated.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        // Nothing ever calls accept. The kernel completes connections into the backlog, so a
        // client connects successfully and then waits for bytes that never come.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + path_.string());
        }
    }
    ~SilentListener() { ::close(fd_); }
    // The object owns its descriptor; a copy would close the same number a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int fd_;
};

// Each case takes away the file manager's help in another way and expects the same result: one
// folder opened, namely the item itself if it is a folder, else the nearest existing folder above
// it.
TEST_F(DesktopFileViewerTest, WithoutAnAnsweringFileManagerAFolderOrTheFolderHoldingTheItemOpens) {
    writeFile(root() / "logs" / "presenter.log", "log\n");
    enum class Bus { none, unreachable, silent, withoutFileManager, withFailingFileManager, withLeavingFileManager };
    struct Case {
        const char* name;
        Bus bus;
        fs::path item;
        // Relative to the root, which the loop puts in front.
        std::string folder;
    };
    // In the last case neither logs/gone/deeper nor logs/gone exists, so the search upwards from
    // the item ends at logs.
    const Case cases[] = {
        {"no session bus", Bus::none, root() / "logs" / "presenter.log", "/logs"},
        {"a bus address nobody listens on", Bus::unreachable, root() / "logs" / "presenter.log", "/logs"},
        {"a bus where no one owns the name", Bus::withoutFileManager, root() / "logs" / "presenter.log", "/logs"},
        // Nothing would select it in its parent: the folder itself shows what the user asked for.
        {"a folder: itself", Bus::withoutFileManager, root() / "logs", "/logs"},
        {"a folder named with a trailing slash: itself", Bus::none, root().string() + "/logs/", "/logs"},
        {"a folder, from a file manager that answers and leaves at once: itself", Bus::withLeavingFileManager,
         root() / "logs", "/logs"},
        {"a bus that accepts the connection and never answers", Bus::silent, root() / "logs" / "presenter.log",
         "/logs"},
        {"a file manager that answers with an error", Bus::withFailingFileManager, root() / "logs" / "presenter.log",
         "/logs"},
        {"a file manager that answers and leaves the bus at once", Bus::withLeavingFileManager,
         root() / "logs" / "presenter.log", "/logs"},
        {"an item whose folders are gone: the nearest one that exists", Bus::none, root() / "logs/gone/deeper/item",
         "/logs"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        forgetOpenedFolders();
        // Locals are destroyed in reverse order, so the fake file manager goes before the bus it
        // is connected to.
        std::optional<PrivateSessionBus> bus;
        std::optional<FakeFileManager> fileManager;
        std::optional<SilentListener> silent;
        std::string address;
        switch (testCase.bus) {
        case Bus::none:
            break;
        case Bus::unreachable:
            address = "unix:path=" + (root() / "no-such-socket").string();
            break;
        case Bus::silent:
            // emplace returns the new listener, which is already listening when its path is put
            // into the address.
            address = "unix:path=" + silent.emplace(root() / "silent-bus").path().string();
            break;
        case Bus::withoutFileManager:
            address = bus.emplace().address();
            break;
        case Bus::withFailingFileManager:
            address = bus.emplace().address();
            fileManager.emplace(address, FakeFileManager::Answer::fail);
            break;
        case Bus::withLeavingFileManager:
            address = bus.emplace().address();
            fileManager.emplace(address, FakeFileManager::Answer::succeedAndLeave);
            break;
        }

        // The call is made on this thread, so for the silent bus it also shows that the reveal
        // gives up by itself instead of blocking for good.
        EXPECT_EQ(revealInFileViewer({testCase.item.string()}, address), RevealOutcome::openedFolders);
        const std::string expected = root().string() + testCase.folder;
        // The handler may report its folder only after the reveal has returned, hence the wait
        // before the exact comparison.
        EXPECT_TRUE(waitUntil([&] { return !openedFolders().empty(); })) << "the folder handler never ran";
        EXPECT_EQ(openedFolders(), std::vector<std::string>{expected});
        // No waiting is needed: the file manager must have been asked before the folder was
        // opened.
        if (fileManager) {
            EXPECT_TRUE(fileManager->waitForCall(0s)) << "the file manager was not asked first";
        }
    }
}

// The file manager holds its answer until release, so a workspace that waited for the reply would
// be caught by the time limit.
TEST_F(DesktopFileViewerTest, WorkspaceAsksTheSessionFileManagerWithoutWaitingForIt) {
    writeFile(root() / "presenter.log", "log\n");
    const PrivateSessionBus bus;
    FakeFileManager fileManager(bus.address(), FakeFileManager::Answer::hold);
    DesktopWorkspace workspace;

    const auto before = std::chrono::steady_clock::now();
    workspace.activateFileViewerSelectingURLs({FileURL::fileURLWithPath((root() / "presenter.log").string(), PathKind::file)});
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the call waited for the file manager";

    const auto call = fileManager.waitForCall();
    // Released before the assertion, which may leave the test, so the held call is let go in
    // either case.
    fileManager.release();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->uris, std::vector<std::string>{uriUnderRoot("/presenter.log")});
    // A file manager that answered and stays on the bus gets no folder window beside its own.
    EXPECT_FALSE(waitUntil([] { return !openedFolders().empty(); }, 2s)) << "the folder was opened as well";
}

// Reading /proc/self/fd also counts the descriptor opened for the reading. Every count includes
// it, so comparisons between counts stay valid.
std::size_t entriesIn(const char* directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Sends a hundred requests while the first is still unanswered and expects one call, at most one
// extra thread and one opened folder. Afterwards the threads and descriptors must be back at the
// baseline.
TEST_F(DesktopFileViewerTest, PressesWhileARevealIsPendingAreAnsweredByIt) {
    writeFile(root() / "logs" / "presenter.log", "log\n");
    const FileURL item = FileURL::fileURLWithPath((root() / "logs" / "presenter.log").string(), PathKind::file);
    const PrivateSessionBus bus;
    FakeFileManager fileManager(bus.address(), FakeFileManager::Answer::never);
    DesktopWorkspace workspace;
    // GLib keeps some threads and descriptors for good once it has made a connection or run a
    // timeout: the baseline is taken after a first reveal of the same kind.
    const std::vector<std::string> logs{(root() / "logs").string()};
    workspace.activateFileViewerSelectingURLs({item});
    ASSERT_TRUE(waitUntil([&] { return openedFolders() == logs; })) << "no fallback after the timeout";
    ASSERT_TRUE(waitUntil([&] { return fileManager.callCount() == 1; }));
    // Lets the finished first reveal give up its thread and descriptors, which would otherwise
    // raise the baseline and hide a leak.
    std::this_thread::sleep_for(200ms);
    forgetOpenedFolders();
    const std::size_t threads = entriesIn("/proc/self/task");
    const std::size_t descriptors = entriesIn("/proc/self/fd");

    const auto before = std::chrono::steady_clock::now();
    for (int press = 0; press < 100; ++press) {
        workspace.activateFileViewerSelectingURLs({item});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the presses waited for the file manager";
    // The first reveal made call 1, so the second call is the one that belongs to the presses.
    ASSERT_TRUE(waitUntil([&] { return fileManager.callCount() >= 2; }));
    EXPECT_LE(entriesIn("/proc/self/task"), threads + 1) << "more than one thread for the pending reveal";

    ASSERT_TRUE(waitUntil([&] { return !openedFolders().empty(); })) << "no fallback after the timeout";
    const auto waited = std::chrono::steady_clock::now() - before;
    // Timed from before the first press, the fallback may come neither clearly before the timeout
    // nor much after it. The 100 ms allow for small timing differences.
    EXPECT_GE(waited, std::chrono::milliseconds(revealTimeoutMilliseconds) - 100ms);
    EXPECT_LT(waited, std::chrono::milliseconds(revealTimeoutMilliseconds) + 3s);
    // Polled, because the reveal's thread and connection may be released shortly after the folder
    // has opened.
    EXPECT_TRUE(waitUntil([&] {
        return entriesIn("/proc/self/task") <= threads && entriesIn("/proc/self/fd") <= descriptors;
    })) << "threads " << entriesIn("/proc/self/task") << " (was " << threads << "), descriptors "
        << entriesIn("/proc/self/fd") << " (was " << descriptors << ")";
    // Gives a surplus call or folder time to appear. The count must stay at 1 + 1 = 2, where one
    // call for each press would make it 101.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(fileManager.callCount(), 2U) << "more than one call for the hundred presses";
    EXPECT_EQ(openedFolders(), logs);
}

} // namespace
} // namespace kestrova::platform::linux

#include "platform/linux/bus/BusProbe.h"

#include "DesktopTestFiles.h"
#include "FakeFileManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrova::platform::linux {
namespace {

using namespace kestrova::desktoptest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A socket that takes connections (into its queue) and never says anything, as a wedged bus
// daemon: by path, or by an abstract name when `abstract` is set. With `full` its queue is filled
// first, as by the clients that came before and wait still.
class SilentBus {
public:
    SilentBus(const std::string& name, bool abstract, bool full = false)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address_.sun_path + offset, name.data(), name.size());
        length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address_), length_) != 0 || ::listen(fd_, 1) != 0) {
            throw std::runtime_error("cannot listen on " + name);
        }
        while (full) {
            const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            waiting_.push_back(waiting);
            full = ::connect(waiting, reinterpret_cast<const sockaddr*>(&address_), length_) == 0;
        }
    }
    ~SilentBus() {
        for (const int waiting : waiting_) ::close(waiting);
        ::close(fd_);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

private:
    sockaddr_un address_{AF_UNIX, {}};
    socklen_t length_ = 0;
    int fd_;
    std::vector<int> waiting_;
};

constexpr auto bound = 300ms;

TEST(BusProbeTest, EachAddressIsJudgedByWhatAnswersThere) {
    const TemporaryDirectory directory;
    const fs::path root = directory.path();
    const PrivateSessionBus bus;
    const SilentBus silent((root / "silent").string(), false);
    // A comma and a space in the path, escaped in the address as the D-Bus libraries escape them.
    const SilentBus silentEscaped((root / "silent, escaped").string(), false);
    const std::string abstractName = "kestrova-silent-bus-" + std::to_string(getpid());
    const SilentBus silentAbstract(abstractName, true);
    const SilentBus silentFull((root / "silent-full").string(), false, true);

    struct Case {
        const char* what;
        std::string address;
        BusAnswer expected;
    };
    const Case cases[] = {
        {"a bus daemon", bus.address(), BusAnswer::answered},
        {"a silent socket", "unix:path=" + (root / "silent").string(), BusAnswer::silent},
        {"a silent socket by an escaped path", "unix:path=" + (root / "silent%2c%20escaped").string() + ",guid=0123",
         BusAnswer::silent},
        {"a silent abstract socket", "unix:abstract=" + abstractName, BusAnswer::silent},
        {"a silent socket that takes no more connections", "unix:path=" + (root / "silent-full").string(),
         BusAnswer::silent},
        {"nothing at the path", "unix:path=" + (root / "gone").string(), BusAnswer::unreachable},
        {"a part that fails, then a silent one", "unix:path=" + (root / "gone").string() + ";unix:path=" +
                                                     (root / "silent").string(),
         BusAnswer::silent},
        {"a part that fails, then a bus daemon", "unix:path=" + (root / "gone").string() + ";" + bus.address(),
         BusAnswer::answered},
        {"a transport the probe does not speak", "tcp:host=127.0.0.1,port=9", BusAnswer::notProbed},
        {"the refused address", "disabled:", BusAnswer::notProbed},
        {"no address at all", "", BusAnswer::unreachable},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(probeBus(item.address, bound), item.expected);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, bound + 2s);
        if (item.expected == BusAnswer::silent) {
            EXPECT_GE(took, bound);
        }
    }
}

TEST(BusProbeTest, TheAccessibilityBusIsAskedOfTheSessionBusWithinTheBound) {
    const TemporaryDirectory directory;
    const PrivateSessionBus bus;
    const SilentBus silent((directory.path() / "silent").string(), false);

    // The test's bus has no accessibility bus to start: it answers with an error.
    const AccessibilityBusLookup withoutOne = lookUpAccessibilityBus(bus.address(), bound);
    EXPECT_EQ(withoutOne.session, BusAnswer::answered);
    EXPECT_FALSE(withoutOne.address);

    const AccessibilityBusLookup fromSilent =
        lookUpAccessibilityBus("unix:path=" + (directory.path() / "silent").string(), bound);
    EXPECT_EQ(fromSilent.session, BusAnswer::silent);
    EXPECT_FALSE(fromSilent.address);
}

} // namespace
} // namespace kestrova::platform::linux

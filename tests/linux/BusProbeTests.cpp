/*
 * Checks how a D-Bus address is judged by connecting to live sockets: as usable, silent, unusable,
 * unreachable or refused, within a time budget. The servers are played by sockets that never
 * answer, by a small scripted server that breaks off the handshake in various ways, and by real
 * bus daemons. Each server listens by the time its constructor returns and has to outlive the
 * probes made against it. Most cases get a fresh budget of their own, while the last tests share
 * one between several probes to show how it runs down.
 */
#include "platform/linux/bus/BusProbe.h"

#include "DesktopTestFiles.h"
#include "FakeFileManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    // Binds and listens but never accepts: the kernel completes the connections on its own, so a
    // client can connect and send and then hears nothing. The backlog of 1 keeps the queue short
    // enough to be filled with a few clients.
    SilentBus(const std::string& name, bool abstract, bool full = false)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address_.sun_path + offset, name.data(), name.size());
        // A path is counted with its terminating zero. An abstract name has a zero byte in front
        // and none behind, since each counted byte belongs to the name. With sun_path at offset 2,
        // a name of six characters gives 2 + 0 + 6 + 1 = 9 as a path and 2 + 1 + 6 + 0 = 9 as an
        // abstract name.
        length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address_), length_) != 0 || ::listen(fd_, 1) != 0) {
            throw std::runtime_error("cannot listen on " + name);
        }
        // The parameter doubles as the loop's condition: it stays true while connects succeed and
        // turns false at the first one the full queue turns away. The clients are non-blocking,
        // because a blocking connect would wait for room that never comes. All of them are kept
        // open, so the queue stays full until the destructor.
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
    // A copy would close the same descriptors a second time.
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

private:
    // Starts out all zero after the family, which supplies the byte in front of an abstract name
    // and the terminator of a path.
    sockaddr_un address_{AF_UNIX, {}};
    socklen_t length_ = 0;
    int fd_;
    std::vector<int> waiting_;
};

// A bus of a few lines that answers each connection in a dialect of its own, and then holds it
// open without another word.
class ScriptedBus {
public:
    enum class Dialect {
        // Another protocol's greeting, before anything is asked.
        anotherProtocol,
        // Accepts the login, then sends bytes that are no message.
        acceptsThenGarbage,
        // Accepts the login, then announces a reply of 16 MiB.
        acceptsThenHugeBody,
        // Accepts the login and hangs up.
        acceptsThenCloses,
        // Wants a mechanism the probe does not speak.
        rejectsTheLogin,
        // Accepts the login one byte every 20 ms.
        slow,
    };

    // The socket listens before the constructor returns, so a client may connect at once; the
    // kernel queues it until the thread gets round to accepting.
    ScriptedBus(const std::string& path, Dialect dialect) : dialect_(dialect) {
        sockaddr_un address{AF_UNIX, {}};
        std::memcpy(address.sun_path, path.data(), path.size());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot listen on " + path);
        }
        // Started last, because serve() uses the listener and the stop pipe from its first step.
        thread_ = std::thread([this] { serve(); });
    }
    // The byte in the pipe wakes the thread from whichever poll it is in. Only after the join are
    // the descriptors closed, so the thread never works on a closed one. If the byte could not be
    // written, the join would wait for ever, hence the abort.
    ~ScriptedBus() {
        const char byte = 0;
        if (::write(stop_[1], &byte, 1) != 1) std::abort();
        thread_.join();
        for (const int held : held_) ::close(held);
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // The serving thread holds a pointer to this object, so the object must not be copied.
    ScriptedBus(const ScriptedBus&) = delete;
    ScriptedBus& operator=(const ScriptedBus&) = delete;

private:
    // Waits for the fd, or the stop; true for the fd.
    bool wait(int fd, int milliseconds = -1) {
        pollfd entries[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // The stop takes precedence: if both are ready, the answer is false. The stop byte is
        // never read, so it remains visible to every later wait. A timeout gives false as well,
        // and -1 waits without limit.
        return ::poll(entries, 2, milliseconds) > 0 && entries[1].revents == 0 && entries[0].revents != 0;
    }

    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // whole test process. The error is dropped, because a probe may hang up before the script is
    // through.
    void send(int connection, const std::string& bytes) {
        if (::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return;
    }

    // Serves one connection after the other, so a test may probe the same bus several times in
    // turn. The loop ends when the destructor signals the stop.
    void serve() {
        static const std::string accepted = "OK 0123456789abcdef0123456789abcdef\r\n";
        while (wait(listener_)) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // The connection is kept open until the destructor. Closing it here would show the
            // probe a hang-up in place of silence.
            held_.push_back(connection);
            if (dialect_ == Dialect::anotherProtocol) {
                send(connection, "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n");
                continue;
            }
            // The login line.
            std::string received;
            // The line may arrive in pieces, so chunks are collected until a line end is seen. A
            // client that hangs up, or the stop, ends the loop too.
            while (received.find("\r\n") == std::string::npos && wait(connection)) {
                char chunk[256];
                const ssize_t count = ::recv(connection, chunk, sizeof chunk, 0);
                if (count <= 0) break;
                received.append(chunk, static_cast<std::size_t>(count));
            }
            switch (dialect_) {
            case Dialect::acceptsThenGarbage:
                // The first byte of a D-Bus message gives its byte order as 'l' or 'B'; 0xff is
                // neither, so this cannot be taken for a message.
                send(connection, accepted + std::string(64, '\xff'));
                break;
            // Only the header is sent. Its length bytes 00 00 00 01 read as 0x01000000, which is
            // 16,777,216. The test expects unusable and not silent, so the announced length has to
            // be judged by itself without waiting for the body. The string needs its explicit
            // length of 16 because it contains zero bytes.
            case Dialect::acceptsThenHugeBody:
                // A method return, little-endian, version 1, a body of 16 MiB, serial 1, no fields.
                send(connection, accepted + std::string("l\x02\x00\x01\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16));
                break;
            case Dialect::acceptsThenCloses:
                send(connection, accepted);
                ::close(connection);
                // The descriptor is closed already, and its number may be given to another socket.
                // Left in the list, it would be closed again by the destructor.
                held_.pop_back();
                break;
            case Dialect::rejectsTheLogin:
                send(connection, "REJECTED DBUS_COOKIE_SHA1\r\n");
                break;
            case Dialect::slow:
                // The reply has 37 bytes, so at 20 ms each it takes about 740 ms, well over the
                // bound of 300 ms. Since something arrives all the time, a limit on each single
                // read would never strike; only one on the whole exchange does.
                for (const char byte : accepted) {
                    if (wait(stop_[0], 20)) return;
                    send(connection, std::string(1, byte));
                }
                break;
            // Dealt with before the login is read; it is listed so that the switch names each
            // dialect.
            case Dialect::anotherProtocol:
                break;
            }
        }
    }

    Dialect dialect_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    // Filled by the serving thread, and touched by the destructor only after the join, so it needs
    // no lock.
    std::vector<int> held_;
    std::thread thread_;
};

// A tcp listener on the loopback that takes connections into its queue and never answers.
class SilentTcpListener {
public:
    SilentTcpListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at 0, so the kernel picks a free one at bind. getsockname then writes
        // the chosen port back into the same structure.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on tcp");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentTcpListener() { ::close(fd_); }
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;

    std::string address() const { return "tcp:host=127.0.0.1,port=" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

// A real bus daemon on tcp, taking anonymous clients as a tcp bus may; it can be stopped
// (SIGSTOP), and then the kernel still takes connections for it.
class TcpBusDaemon {
public:
    // Port 0 in the configuration lets the daemon choose a free port, so its address is known only
    // once it prints it. The constructor returns after reading that line, and by then the daemon
    // can be probed.
    explicit TcpBusDaemon(const fs::path& directory) {
        const fs::path config = directory / "tcp-bus.conf";
        writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>tcp:host=127.0.0.1,bind=127.0.0.1,port=0</listen>"
                          "<auth>ANONYMOUS</auth><allow_anonymous/><policy context=\"default\">"
                          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                          "</policy></busconfig>\n");
        int output[2];
        // Both ends close when the daemon is executed. The copy that dup2 puts on standard output
        // does not inherit the flag and stays open for the address.
        if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // Built before the fork, so the child has no memory to allocate between fork and exec,
        // which could block if another thread held the allocator's lock at the fork.
        const std::string configOption = "--config-file=" + config.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--nopidfile", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        char chunk[512];
        // The address may come in pieces and is complete at the line end. If the daemon cannot be
        // started, the child exits with 127 and the read reports the end of the pipe. That works
        // only because the parent has closed its own write end before.
        while (address_.find('\n') == std::string::npos) {
            const ssize_t count = ::read(output[0], chunk, sizeof chunk);
            if (count <= 0) break;
            address_.append(chunk, static_cast<std::size_t>(count));
        }
        ::close(output[0]);
        if (address_.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon gave no address");
        address_.erase(address_.find('\n'));
    }
    // SIGKILL takes effect even on a process that stop() has suspended, so the waitpid that
    // follows returns and leaves no zombie.
    ~TcpBusDaemon() {
        ::kill(pid_, SIGKILL);
        ::kill(pid_, SIGCONT);
        ::waitpid(pid_, nullptr, 0);
    }
    TcpBusDaemon(const TcpBusDaemon&) = delete;
    TcpBusDaemon& operator=(const TcpBusDaemon&) = delete;

    const std::string& address() const { return address_; }
    void stop() { ::kill(pid_, SIGSTOP); }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// The budget of a single probe. It must stay below the roughly 740 ms of the slow dialect, or that
// case would no longer end as silent.
constexpr auto bound = 300ms;

struct Case {
    const char* what;
    std::string address;
    BusAnswer expected;
};

// Each case gets a new budget, so a silent bus cannot use up the time of the next one. A silent
// verdict must have taken at least the whole bound, which shows that the probe did not give up
// early; the other verdicts may come at once. The extra 2 seconds allow for a loaded machine.
void expectAnswers(const std::vector<Case>& cases) {
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        BusBudget budget(bound);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(probeBus(item.address, budget), item.expected);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, bound + 2s);
        if (item.expected == BusAnswer::silent) {
            EXPECT_GE(took, bound);
        }
    }
}

TEST(BusProbeTest, EachAddressIsJudgedByWhatAnswersThere) {
    const TemporaryDirectory directory;
    const fs::path root = directory.path();
    const PrivateSessionBus bus;
    const SilentBus silent((root / "silent").string(), false);
    // A comma and a space in the path, escaped in the address as the D-Bus libraries escape them.
    const SilentBus silentEscaped((root / "silent, escaped").string(), false);
    // Abstract names are not files in the temporary directory but are shared by the processes of a
    // network namespace. The process id keeps test runs side by side from colliding.
    const std::string abstractName = "kestrova-silent-bus-" + std::to_string(getpid());
    const SilentBus silentAbstract(abstractName, true);
    const SilentBus silentFull((root / "silent-full").string(), false, true);
    const SilentTcpListener silentTcp;
    // Joins the text without escaping it, so it suits only names that need none. The row with the
    // escaped path is therefore written out by hand.
    const auto unixAt = [&root](const char* name) { return "unix:path=" + (root / name).string(); };

    // Parts separated by semicolons are tried in order: a part that fails or cannot be used here
    // passes on to the next, while a silent one decides the result. Refusal works differently. An
    // autolaunch part makes the whole address refused even behind a daemon that would be usable,
    // so it is not enough to stop at the first part that answers.
    expectAnswers({
        {"a bus daemon", bus.address(), BusAnswer::usable},
        {"a silent socket", unixAt("silent"), BusAnswer::silent},
        {"a silent socket by an escaped path", "unix:path=" + (root / "silent%2c%20escaped").string() + ",guid=0123",
         BusAnswer::silent},
        {"a silent abstract socket", "unix:abstract=" + abstractName, BusAnswer::silent},
        {"a silent socket that takes no more connections", unixAt("silent-full"), BusAnswer::silent},
        {"a tcp listener that never answers", silentTcp.address(), BusAnswer::silent},
        {"nothing at the path", unixAt("gone"), BusAnswer::unreachable},
        {"a part that fails, then a silent one", unixAt("gone") + ";" + unixAt("silent"), BusAnswer::silent},
        {"a part that fails, then a bus daemon", unixAt("gone") + ";" + bus.address(), BusAnswer::usable},
        {"a part for servers only, then a bus daemon", "unix:tmpdir=/tmp;" + bus.address(), BusAnswer::usable},
        {"a transport unknown here, then a bus daemon", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET;" + bus.address(),
         BusAnswer::usable},
        {"the refused address", "disabled:", BusAnswer::unreachable},
        {"no address at all", "", BusAnswer::unreachable},
        {"autolaunch", "autolaunch:", BusAnswer::refused},
        {"a bus daemon, then autolaunch", bus.address() + ";autolaunch:", BusAnswer::refused},
        {"a program to run", "unixexec:path=/bin/sleep,argv1=1000", BusAnswer::refused},
        {"tcp by a host name", "tcp:host=bus.example,port=1234", BusAnswer::refused},
    });
}

// Being able to connect, or even to log in, is not enough to count as usable. Each dialect breaks
// off at a different point and has to be told apart from plain silence.
TEST(BusProbeTest, ABusIsUsableOnlyOnceItsWholeHandshakeIsThrough) {
    const TemporaryDirectory directory;
    const fs::path root = directory.path();
    using Dialect = ScriptedBus::Dialect;
    const struct {
        const char* what;
        Dialect dialect;
        BusAnswer expected;
    } dialects[] = {
        {"another protocol", Dialect::anotherProtocol, BusAnswer::unusable},
        {"bytes that are no message", Dialect::acceptsThenGarbage, BusAnswer::unusable},
        {"a reply larger than any answer", Dialect::acceptsThenHugeBody, BusAnswer::unusable},
        {"a hang-up after the login", Dialect::acceptsThenCloses, BusAnswer::unusable},
        {"a login turned down", Dialect::rejectsTheLogin, BusAnswer::unusable},
        {"one byte every 20 ms", Dialect::slow, BusAnswer::silent},
    };
    for (const auto& item : dialects) {
        SCOPED_TRACE(item.what);
        // The enumerator's number gives each dialect a socket path of its own, since a socket file
        // stays in place after its server is gone and would make a second bind fail.
        const fs::path path = root / ("bus-" + std::to_string(static_cast<int>(item.dialect)));
        const ScriptedBus bus(path.string(), item.dialect);
        expectAnswers({{item.what, "unix:path=" + path.string(), item.expected}});
        // The lookup gets a budget of its own, because the slow dialect has used up the one inside
        // expectAnswers. It has to reach the same verdict on the session bus, and it has no
        // address to give when that bus is not usable.
        BusBudget budget(bound);
        const AccessibilityBusLookup lookup = lookUpAccessibilityBus("unix:path=" + path.string(), budget);
        EXPECT_EQ(lookup.session, item.expected);
        EXPECT_FALSE(lookup.address);
    }
}

// The first probe proves that the address works, so the second verdict is due to the stop alone.
// The stopped daemon still has its listening socket, which is why it counts as silent and not as
// unreachable.
TEST(BusProbeTest, ABusDaemonOnTcpIsUsableUntilItIsStopped) {
    const TemporaryDirectory directory;
    TcpBusDaemon daemon(directory.path());
    expectAnswers({{"the daemon", daemon.address(), BusAnswer::usable}});
    daemon.stop();
    expectAnswers({{"the daemon stopped", daemon.address(), BusAnswer::silent}});
}

TEST(BusProbeTest, AllBusesTogetherGetOneBound) {
    const TemporaryDirectory directory;
    const PrivateSessionBus bus;
    const SilentBus first((directory.path() / "first").string(), false);
    const SilentBus second((directory.path() / "second").string(), false);
    BusBudget budget(1s);
    // Of the second, 300 ms remain for the first probe, which is the least time its silent verdict
    // has to take.
    budget.keepBack(700ms);

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(probeBus("unix:path=" + (directory.path() / "first").string(), budget), BusAnswer::silent);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    // What was kept back is there for a bus found later; once it is spent there is nothing left.
    budget.keepBack({});
    EXPECT_EQ(probeBus(bus.address(), budget), BusAnswer::usable);
    // Measured from here are the second silent bus, which uses up what is left of the 700 ms, and
    // the probe after it, which must add no wait of its own.
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(probeBus("unix:path=" + (directory.path() / "second").string(), budget), BusAnswer::silent);
    EXPECT_EQ(budget.left(), std::chrono::steady_clock::duration::zero());
    // The same daemon was usable a moment ago. With no time left it counts as silent, so a spent
    // budget never yields a verdict of usable.
    EXPECT_EQ(probeBus(bus.address(), budget), BusAnswer::silent);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 700ms + 2s);
}

TEST(BusProbeTest, TheAccessibilityBusIsAskedOfTheSessionBusWithinTheBound) {
    const TemporaryDirectory directory;
    const PrivateSessionBus bus;
    const SilentBus silent((directory.path() / "silent").string(), false);

    // The test's bus has no accessibility bus to start: it answers with an error.
    BusBudget budget(bound);
    const AccessibilityBusLookup withoutOne = lookUpAccessibilityBus(bus.address(), budget);
    // The error concerns only the accessibility bus. The session bus did answer, so it stays
    // usable and just the address is missing.
    EXPECT_EQ(withoutOne.session, BusAnswer::usable);
    EXPECT_FALSE(withoutOne.address);

    // Uses the rest of the same budget: the error came back quickly, and the silent bus may take
    // only what remains.
    const AccessibilityBusLookup fromSilent =
        lookUpAccessibilityBus("unix:path=" + (directory.path() / "silent").string(), budget);
    EXPECT_EQ(fromSilent.session, BusAnswer::silent);
    EXPECT_FALSE(fromSilent.address);
}

} // namespace
} // namespace kestrova::platform::linux

#include "platform/linux/bus/BusProbe.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kestrova::platform::linux {
namespace {

using Clock = std::chrono::steady_clock;

// Replies larger than this are not what the probe asks for; it stops reading there.
constexpr std::uint32_t largestReply = 64 * 1024;

enum class Step { done, timedOut, failed };

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Step waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) ? Step::done : Step::failed;
        if (ready == 0) return Step::timedOut;
        if (errno != EINTR) return Step::failed;
    }
}

// One unix socket address of a D-Bus address, or none for a part in another form.
struct UnixEndpoint {
    std::string name;
    bool abstract = false;
};

std::string unescaped(std::string_view value) {
    std::string result;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] == '%' && index + 2 < value.size() &&
            std::isxdigit(static_cast<unsigned char>(value[index + 1])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(value[index + 2])) != 0) {
            result += static_cast<char>(std::stoi(std::string(value.substr(index + 1, 2)), nullptr, 16));
            index += 2;
            continue;
        }
        result += value[index];
    }
    return result;
}

// The parts of a D-Bus address ("unix:path=/run/user/1000/bus;unix:abstract=/tmp/x,guid=..."),
// each a unix endpoint or nothing when it is in another form. Empty parts are skipped.
std::vector<std::optional<UnixEndpoint>> endpointsOf(std::string_view address) {
    std::vector<std::optional<UnixEndpoint>> endpoints;
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        const std::string_view part = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
        if (part.empty()) continue;
        const std::size_t colon = part.find(':');
        std::optional<UnixEndpoint> endpoint;
        if (colon != std::string_view::npos && part.substr(0, colon) == "unix") {
            std::string_view options = part.substr(colon + 1);
            while (!options.empty()) {
                const std::size_t comma = options.find(',');
                const std::string_view option = options.substr(0, comma);
                options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
                const std::size_t equals = option.find('=');
                if (equals == std::string_view::npos) continue;
                const std::string_view key = option.substr(0, equals);
                if (key == "path" || key == "abstract") {
                    endpoint = UnixEndpoint{unescaped(option.substr(equals + 1)), key == "abstract"};
                }
            }
        }
        endpoints.push_back(std::move(endpoint));
    }
    return endpoints;
}

class Socket {
public:
    Socket() = default;
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        buffer_.clear();
    }

    // Connects without blocking past the deadline.
    BusAnswer connectTo(const UnixEndpoint& endpoint, Clock::time_point deadline) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = endpoint.abstract ? 1 : 0;
        if (endpoint.name.empty() || endpoint.name.size() + offset >= sizeof address.sun_path) {
            return BusAnswer::unreachable;
        }
        std::memcpy(address.sun_path + offset, endpoint.name.data(), endpoint.name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + endpoint.name.size() +
                                                   (endpoint.abstract ? 0 : 1));
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return BusAnswer::unreachable;
        // A listener whose queue is full, because it takes no connections, refuses a connection
        // that does not wait (EAGAIN); one that waits, as the libraries' do, waits for good.
        for (;;) {
            if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) return BusAnswer::answered;
            if (errno == EINPROGRESS) break;
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return BusAnswer::unreachable;
            const int left = millisecondsUntil(deadline);
            if (left == 0) return BusAnswer::silent;
            poll(nullptr, 0, std::min(left, 10));
        }
        const Step step = waitFor(fd_, POLLOUT, deadline);
        if (step == Step::timedOut) return BusAnswer::silent;
        int error = 0;
        socklen_t size = sizeof error;
        if (step != Step::done || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return BusAnswer::unreachable;
        }
        return BusAnswer::answered;
    }

    Step send(std::string_view bytes, Clock::time_point deadline) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && errno != EAGAIN) return Step::failed;
            if (const Step step = waitFor(fd_, POLLOUT, deadline); step != Step::done) return step;
        }
        return Step::done;
    }

    // Reads until the buffer holds at least `size` bytes.
    Step fill(std::size_t size, Clock::time_point deadline) {
        while (buffer_.size() < size) {
            char chunk[4096];
            const ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
            if (count > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) return Step::failed;
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return Step::failed;
            if (const Step step = waitFor(fd_, POLLIN, deadline); step != Step::done) return step;
        }
        return Step::done;
    }

    // One line of the authentication exchange, without its CR LF.
    Step readLine(std::string& line, Clock::time_point deadline) {
        for (;;) {
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return Step::done;
            }
            if (buffer_.size() > 16 * 1024) return Step::failed;
            if (const Step step = fill(buffer_.size() + 1, deadline); step != Step::done) return step;
        }
    }

    std::string& buffer() { return buffer_; }

private:
    int fd_ = -1;
    std::string buffer_;
};

// Little-endian marshalling of a method call without arguments.
class MessageWriter {
public:
    void align(std::size_t boundary) {
        while (bytes_.size() % boundary != 0) bytes_ += '\0';
    }
    void byte(char value) { bytes_ += value; }
    void uint32(std::uint32_t value) {
        align(4);
        for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>((value >> shift) & 0xFF);
    }
    void string(std::string_view value) {
        uint32(static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
        bytes_ += '\0';
    }
    void signature(std::string_view value) {
        byte(static_cast<char>(value.size()));
        bytes_.append(value);
        bytes_ += '\0';
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

std::string methodCall(std::uint32_t serial, std::string_view destination, std::string_view path,
                       std::string_view interface, std::string_view member) {
    MessageWriter writer;
    writer.byte('l');
    writer.byte(1); // a method call
    writer.byte(0);
    writer.byte(1); // protocol version
    writer.uint32(0); // no body
    writer.uint32(serial);
    writer.uint32(0); // the header fields' length, filled in below
    const std::size_t fieldsStart = writer.bytes().size();
    const auto field = [&writer](char code, std::string_view type, std::string_view value) {
        writer.align(8);
        writer.byte(code);
        writer.signature(type);
        writer.string(value);
    };
    field(1, "o", path);
    field(2, "s", interface);
    field(3, "s", member);
    field(6, "s", destination);
    const auto fieldsLength = static_cast<std::uint32_t>(writer.bytes().size() - fieldsStart);
    for (int index = 0; index < 4; ++index) {
        writer.bytes()[12 + index] = static_cast<char>((fieldsLength >> (8 * index)) & 0xFF);
    }
    writer.align(8);
    return writer.bytes();
}

// A message as read: its type, the serial it replies to, its signature and its body.
struct Message {
    int type = 0;
    std::optional<std::uint32_t> replySerial;
    std::string signature;
    std::string body;
    bool bigEndian = false;

    std::optional<std::uint32_t> uint32At(std::size_t offset) const {
        if (offset + 4 > body.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index) {
            const auto byte = static_cast<unsigned char>(body[offset + static_cast<std::size_t>(index)]);
            value |= static_cast<std::uint32_t>(byte) << (bigEndian ? 8 * (3 - index) : 8 * index);
        }
        return value;
    }

    // The body's first argument, when it is a string.
    std::optional<std::string> firstString() const {
        if (signature.empty() || signature[0] != 's') return std::nullopt;
        const auto length = uint32At(0);
        if (!length || 4 + static_cast<std::size_t>(*length) > body.size()) return std::nullopt;
        return body.substr(4, *length);
    }
};

std::uint32_t readUint32(std::string_view bytes, std::size_t offset, bool bigEndian) {
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(index)]);
        value |= static_cast<std::uint32_t>(byte) << (bigEndian ? 8 * (3 - index) : 8 * index);
    }
    return value;
}

std::size_t aligned(std::size_t offset, std::size_t boundary) { return (offset + boundary - 1) / boundary * boundary; }

// The header fields the probe needs (reply serial, signature); the others are skipped.
void readFields(std::string_view header, std::size_t end, Message& message) {
    std::size_t at = 16;
    while (at < end) {
        at = aligned(at, 8);
        if (at + 2 > end) return;
        const auto code = static_cast<unsigned char>(header[at]);
        const auto typeLength = static_cast<unsigned char>(header[at + 1]);
        if (at + 2 + typeLength + 1 > end) return;
        const std::string_view type = header.substr(at + 2, typeLength);
        at += 2 + typeLength + 1;
        if (type == "u") {
            at = aligned(at, 4);
            if (at + 4 > end) return;
            if (code == 5) message.replySerial = readUint32(header, at, message.bigEndian);
            at += 4;
        } else if (type == "s" || type == "o") {
            at = aligned(at, 4);
            if (at + 4 > end) return;
            at += 4 + readUint32(header, at, message.bigEndian) + 1;
        } else if (type == "g") {
            if (at + 1 > end) return;
            const auto length = static_cast<unsigned char>(header[at]);
            if (code == 8 && at + 1 + length <= end) message.signature = std::string(header.substr(at + 1, length));
            at += 1 + length + 1;
        } else if (type == "y") {
            at += 1;
        } else {
            return;
        }
    }
}

Step readMessage(Socket& socket, Message& message, Clock::time_point deadline) {
    if (const Step step = socket.fill(16, deadline); step != Step::done) return step;
    std::string& buffer = socket.buffer();
    if (buffer[0] != 'l' && buffer[0] != 'B') return Step::failed;
    message = Message{};
    message.bigEndian = buffer[0] == 'B';
    message.type = static_cast<unsigned char>(buffer[1]);
    const std::uint32_t bodyLength = readUint32(buffer, 4, message.bigEndian);
    const std::uint32_t fieldsLength = readUint32(buffer, 12, message.bigEndian);
    if (bodyLength > largestReply || fieldsLength > largestReply) return Step::failed;
    const std::size_t fieldsEnd = 16 + fieldsLength;
    const std::size_t total = aligned(fieldsEnd, 8) + bodyLength;
    if (const Step step = socket.fill(total, deadline); step != Step::done) return step;
    readFields(buffer, fieldsEnd, message);
    message.body = buffer.substr(aligned(fieldsEnd, 8), bodyLength);
    buffer.erase(0, total);
    return Step::done;
}

// Reads messages until the reply to `serial` (a return or an error) has come.
Step awaitReply(Socket& socket, std::uint32_t serial, Message& reply, Clock::time_point deadline) {
    for (;;) {
        if (const Step step = readMessage(socket, reply, deadline); step != Step::done) return step;
        if ((reply.type == 2 || reply.type == 3) && reply.replySerial == serial) return Step::done;
    }
}

BusAnswer answerOf(Step step) {
    switch (step) {
    case Step::done:
        return BusAnswer::answered;
    case Step::timedOut:
        return BusAnswer::silent;
    case Step::failed:
        break;
    }
    return BusAnswer::unreachable;
}

std::string hexOf(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char character : text) {
        hex += digits[(static_cast<unsigned char>(character) >> 4) & 0xF];
        hex += digits[static_cast<unsigned char>(character) & 0xF];
    }
    return hex;
}

// A connection to the bus at the address, and whether the bus answered its authentication (any
// answer will do: a bus daemon that is stopped or wedged gives none). With `calls` the bus is also
// greeted, as a client must before it calls anything, and sent the calls, all with the
// authentication in one write, as the bus reads them in order; `ready` then tells that the Hello
// (serial 1) was answered.
struct Session {
    BusAnswer answer = BusAnswer::unreachable;
    bool ready = false;
};

Session openSession(Socket& socket, const std::string& address, const std::string& calls, Clock::time_point deadline) {
    Session session;
    bool anyEndpoint = false;
    for (const std::optional<UnixEndpoint>& endpoint : endpointsOf(address)) {
        // The libraries would take this part if the ones before failed: what it does is unknown.
        if (!endpoint) return Session{BusAnswer::notProbed, false};
        anyEndpoint = true;
        session.answer = socket.connectTo(*endpoint, deadline);
        if (session.answer != BusAnswer::unreachable) break;
        socket.reset();
    }
    if (!anyEndpoint || session.answer != BusAnswer::answered) return session;

    // The credentials travel with the connection; the user id stands for them in the exchange.
    std::string bytes = std::string(1, '\0') + "AUTH EXTERNAL " + hexOf(std::to_string(getuid())) + "\r\n";
    if (!calls.empty()) {
        bytes += "BEGIN\r\n" + methodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "Hello") + calls;
    }
    std::string line;
    Step step = socket.send(bytes, deadline);
    if (step == Step::done) step = socket.readLine(line, deadline);
    session.answer = answerOf(step);
    // A bus that wants another mechanism has answered all the same: the libraries offer it theirs.
    if (step != Step::done || calls.empty() || line.rfind("OK ", 0) != 0) return session;
    Message reply;
    step = awaitReply(socket, 1, reply, deadline);
    session.answer = answerOf(step);
    session.ready = step == Step::done && reply.type == 2;
    return session;
}

} // namespace

BusAnswer probeBus(const std::string& address, std::chrono::milliseconds bound) {
    Socket socket;
    return openSession(socket, address, {}, Clock::now() + bound).answer;
}

AccessibilityBusLookup lookUpAccessibilityBus(const std::string& sessionAddress, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    Socket socket;
    const Session session = openSession(
        socket, sessionAddress, methodCall(2, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"), deadline);
    AccessibilityBusLookup lookup{session.answer, std::nullopt};
    if (!session.ready) return lookup;
    Message reply;
    const Step step = awaitReply(socket, 2, reply, deadline);
    lookup.session = answerOf(step);
    if (step == Step::done && reply.type == 2) lookup.address = reply.firstString();
    return lookup;
}

} // namespace kestrova::platform::linux

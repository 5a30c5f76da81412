#include "platform/linux/bus/BusProbe.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrova::platform::linux {
namespace {

using Clock = std::chrono::steady_clock;

// Answers to Hello and GetAddress are a few hundred bytes; a bus that announces more than this
// is not answering them.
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

// One part of a D-Bus address as a client would connect to it.
struct Endpoint {
    enum class Kind {
        unixSocket,
        tcp,
        // The libraries pass over it (a transport they do not know here, a part for servers only).
        passedOver,
        // Connecting may wait without a bound before the probe could: a host name to look up.
        notProbed,
    };
    Kind kind = Kind::passedOver;
    // The socket's path or abstract name; the tcp host.
    std::string name;
    bool abstract = false;
    std::string port;
    int family = AF_UNSPEC;
    // nonce-tcp: the file whose bytes the server wants first.
    std::optional<std::string> nonceFile;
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

// The non-empty parts of a D-Bus address ("unix:path=/run/user/1000/bus;tcp:host=...,port=..."),
// each as its transport and its options.
struct AddressPart {
    std::string_view transport;
    std::vector<std::pair<std::string_view, std::string>> options;

    const std::string* option(std::string_view key) const {
        for (const auto& [name, value] : options) {
            if (name == key) return &value;
        }
        return nullptr;
    }
};

std::vector<AddressPart> partsOf(std::string_view address) {
    std::vector<AddressPart> parts;
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        const std::string_view text = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
        if (text.empty()) continue;
        const std::size_t colon = text.find(':');
        AddressPart part{text.substr(0, colon), {}};
        std::string_view options = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        while (!options.empty()) {
            const std::size_t comma = options.find(',');
            const std::string_view option = options.substr(0, comma);
            options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
            const std::size_t equals = option.find('=');
            if (equals == std::string_view::npos) continue;
            part.options.emplace_back(option.substr(0, equals), unescaped(option.substr(equals + 1)));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

bool isNumericHost(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

Endpoint endpointOf(const AddressPart& part) {
    Endpoint endpoint;
    if (part.transport == "unix") {
        // tmpdir, dir and runtime name where a server listens, not a place to connect to.
        for (const char* key : {"path", "abstract"}) {
            if (const std::string* value = part.option(key)) {
                endpoint.kind = Endpoint::Kind::unixSocket;
                endpoint.name = *value;
                endpoint.abstract = std::string_view(key) == "abstract";
            }
        }
        return endpoint;
    }
    if (part.transport != "tcp" && part.transport != "nonce-tcp") return endpoint;
    const std::string* port = part.option("port");
    if (!port || port->empty()) return endpoint;
    if (part.transport == "nonce-tcp") {
        const std::string* file = part.option("noncefile");
        if (!file) return endpoint;
        endpoint.nonceFile = *file;
    }
    const std::string* host = part.option("host");
    endpoint.name = host ? *host : "localhost";
    endpoint.port = *port;
    if (const std::string* family = part.option("family")) {
        if (*family == "ipv4") endpoint.family = AF_INET;
        if (*family == "ipv6") endpoint.family = AF_INET6;
    }
    endpoint.kind = endpoint.name == "localhost" || isNumericHost(endpoint.name) ? Endpoint::Kind::tcp
                                                                                 : Endpoint::Kind::notProbed;
    return endpoint;
}

// The socket addresses of a tcp endpoint, in the order to try: a numeric host as it is, localhost
// as the loopback addresses.
std::vector<sockaddr_storage> tcpAddressesOf(const Endpoint& endpoint) {
    std::vector<sockaddr_storage> found;
    const std::vector<std::string> hosts =
        endpoint.name == "localhost" ? std::vector<std::string>{"127.0.0.1", "::1"} : std::vector<std::string>{endpoint.name};
    for (const std::string& host : hosts) {
        addrinfo hints{};
        hints.ai_family = endpoint.family;
        hints.ai_socktype = SOCK_STREAM;
        // Numeric only: nothing is looked up.
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* results = nullptr;
        if (getaddrinfo(host.c_str(), endpoint.port.c_str(), &hints, &results) != 0) continue;
        for (const addrinfo* result = results; result; result = result->ai_next) {
            sockaddr_storage address{};
            std::memcpy(&address, result->ai_addr, std::min<std::size_t>(result->ai_addrlen, sizeof address));
            found.push_back(address);
        }
        freeaddrinfo(results);
    }
    return found;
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
    BusAnswer connectTo(const sockaddr* address, socklen_t length, Clock::time_point deadline) {
        reset();
        fd_ = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return BusAnswer::unreachable;
        // A listener whose queue is full, because it takes no connections, refuses a connection
        // that does not wait (EAGAIN); one that waits, as the libraries' do, waits for good.
        for (;;) {
            if (connect(fd_, address, length) == 0) return BusAnswer::usable;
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
        return BusAnswer::usable;
    }

    BusAnswer connectTo(const Endpoint& endpoint, Clock::time_point deadline) {
        if (endpoint.kind == Endpoint::Kind::unixSocket) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::size_t offset = endpoint.abstract ? 1 : 0;
            if (endpoint.name.empty() || endpoint.name.size() + offset >= sizeof address.sun_path) {
                return BusAnswer::unreachable;
            }
            std::memcpy(address.sun_path + offset, endpoint.name.data(), endpoint.name.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                       endpoint.name.size() + (endpoint.abstract ? 0 : 1));
            return connectTo(reinterpret_cast<const sockaddr*>(&address), length, deadline);
        }
        BusAnswer answer = BusAnswer::unreachable;
        for (const sockaddr_storage& address : tcpAddressesOf(endpoint)) {
            const socklen_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
            answer = connectTo(reinterpret_cast<const sockaddr*>(&address), length, deadline);
            if (answer != BusAnswer::unreachable) break;
        }
        if (answer != BusAnswer::usable || !endpoint.nonceFile) return answer;
        // The server takes the connection only after the 16 bytes of its nonce file.
        std::string nonce(16, '\0');
        const int file = open(endpoint.nonceFile->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const ssize_t count = file < 0 ? -1 : read(file, nonce.data(), nonce.size());
        if (file >= 0) close(file);
        if (count != static_cast<ssize_t>(nonce.size())) return BusAnswer::unreachable;
        return send(nonce, deadline) == Step::done ? BusAnswer::usable : BusAnswer::unreachable;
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
    const auto type = static_cast<unsigned char>(buffer[1]);
    if ((buffer[0] != 'l' && buffer[0] != 'B') || type < 1 || type > 4 || buffer[3] != 1) return Step::failed;
    message = Message{};
    message.bigEndian = buffer[0] == 'B';
    message.type = type;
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
        return BusAnswer::usable;
    case Step::timedOut:
        return BusAnswer::silent;
    case Step::failed:
        break;
    }
    return BusAnswer::unusable;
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

// Logs in as the libraries would, and sends `then` once the login is accepted. Over a unix socket
// the bus takes EXTERNAL (the credentials travel with the connection; the user id stands for
// them), so all goes in one write, which the bus reads in order. Over tcp there are no credentials
// and the bus may offer ANONYMOUS instead, asked for once EXTERNAL is turned down. A bus that
// wants neither is one this client cannot use.
Step logIn(Socket& socket, bool overUnixSocket, const std::string& then, Clock::time_point deadline) {
    const std::string external = std::string(1, '\0') + "AUTH EXTERNAL " + hexOf(std::to_string(getuid())) + "\r\n";
    std::string line;
    Step step = socket.send(overUnixSocket ? external + then : external, deadline);
    if (step == Step::done) step = socket.readLine(line, deadline);
    if (step != Step::done) return step;
    if (overUnixSocket) return line.rfind("OK ", 0) == 0 ? Step::done : Step::failed;
    if (line.rfind("REJECTED ", 0) == 0 && (line + " ").find(" ANONYMOUS ") != std::string::npos) {
        step = socket.send("AUTH ANONYMOUS\r\n", deadline);
        if (step == Step::done) step = socket.readLine(line, deadline);
        if (step != Step::done) return step;
    }
    return line.rfind("OK ", 0) == 0 ? socket.send(then, deadline) : Step::failed;
}

// Connects to the first part of the address that takes the connection, as the libraries do, logs
// in, says Hello (serial 1) and sends the calls after it. Usable once Hello has its method return.
BusAnswer openSession(Socket& socket, const std::string& address, const std::string& calls,
                      Clock::time_point deadline) {
    if (addressStartsPrograms(address)) return BusAnswer::refused;
    // With nothing left of the bound no bus could answer in time: whether one happens to would
    // depend on how busy the machine is.
    if (Clock::now() >= deadline) return BusAnswer::silent;
    BusAnswer answer = BusAnswer::unreachable;
    bool overUnixSocket = false;
    for (const AddressPart& part : partsOf(address)) {
        const Endpoint endpoint = endpointOf(part);
        if (endpoint.kind == Endpoint::Kind::passedOver) continue;
        if (endpoint.kind == Endpoint::Kind::notProbed) return BusAnswer::refused;
        answer = socket.connectTo(endpoint, deadline);
        overUnixSocket = endpoint.kind == Endpoint::Kind::unixSocket;
        if (answer != BusAnswer::unreachable) break;
    }
    if (answer != BusAnswer::usable) return answer;

    const std::string hello =
        methodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    Step step = logIn(socket, overUnixSocket, "BEGIN\r\n" + hello + calls, deadline);
    Message reply;
    if (step == Step::done) step = awaitReply(socket, 1, reply, deadline);
    // The unique name the bus gave.
    if (step == Step::done && (reply.type != 2 || !reply.firstString())) step = Step::failed;
    return answerOf(step);
}

} // namespace

BusBudget::Wait::Wait(BusBudget& budget)
    : budget_(budget), started_(Clock::now()),
      deadline_(started_ + std::max(Clock::duration::zero(), budget.left_ - budget.reserve_)) {}

BusBudget::Wait::~Wait() {
    budget_.left_ = std::max(Clock::duration::zero(), budget_.left_ - (Clock::now() - started_));
}

bool addressStartsPrograms(std::string_view address) {
    for (const AddressPart& part : partsOf(address)) {
        if (part.transport == "autolaunch" || part.transport == "unixexec") return true;
    }
    return false;
}

BusAnswer probeBus(const std::string& address, BusBudget& budget) {
    const BusBudget::Wait wait(budget);
    Socket socket;
    return openSession(socket, address, {}, wait.deadline());
}

AccessibilityBusLookup lookUpAccessibilityBus(const std::string& sessionAddress, BusBudget& budget) {
    const BusBudget::Wait wait(budget);
    Socket socket;
    AccessibilityBusLookup lookup;
    lookup.session = openSession(
        socket, sessionAddress, methodCall(2, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
        wait.deadline());
    if (lookup.session != BusAnswer::usable) return lookup;
    Message reply;
    if (awaitReply(socket, 2, reply, wait.deadline()) == Step::done && reply.type == 2) {
        lookup.address = reply.firstString();
    }
    return lookup;
}

} // namespace kestrova::platform::linux

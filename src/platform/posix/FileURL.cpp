/*
 * Builds file URLs from paths and writes them out percent-encoded. fileURLWithPath stores an
 * absolute path without trailing slashes; for a directory, absoluteString puts the final slash
 * back from the kind.
 */
#include "platform/FileURL.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace kestrova::platform {
namespace {

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return "/";
    }
    return buffer;
}

// Makes the path absolute and drops trailing slashes, as file URLs store it.
std::string standardized(std::string_view path) {
    std::string result;
    if (path.empty() || path.front() != '/') {
        result = currentDirectory();
        // The root already ends in a slash: there `a` becomes `/a`, not `//a`.
        if (result.back() != '/') {
            result += '/';
        }
    }
    result += path;
    return withoutTrailingSlashes(result);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::string withoutTrailingSlashes(std::string_view path) {
    // The size test keeps the root: `///` becomes `/`, not an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

FileURL FileURL::fileURLWithPath(std::string_view path, PathKind kind) { return FileURL(standardized(path), kind); }

FileURL FileURL::appendingPathComponent(std::string_view component, PathKind kind) const {
    std::string path = path_;
    if (path.back() != '/') {
        path += '/';
    }
    // The component goes in as given, with any slashes of its own.
    path += component;
    return FileURL(std::move(path), kind);
}

std::string FileURL::absoluteString() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result = "file://";
    for (const char ch : path_) {
        // Where char is signed, a byte such as 0xC3 would otherwise give a negative index into
        // hex.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            result += ch;
        } else {
            // Each byte is escaped by itself, so a two-byte UTF-8 é becomes %C3%A9.
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0xF];
        }
    }
    if (kind_ == PathKind::directory && result.back() != '/') {
        result += '/';
    }
    return result;
}

} // namespace kestrova::platform

#include "platform/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kestrova::platform::FileManager {
namespace {

// The file mode creation mask, read once while the process starts, before any thread runs:
// reading it means setting it, and a program started by another thread in between would begin
// with a mask of 0 and create files anyone can write.
const mode_t creationMask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string parentPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

} // namespace

bool isDirectoryAtPath(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool fileExistsAtPath(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0;
}

bool fileExistsAtPath(const std::string& path, int& error) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    error = exists || errno == ENOENT ? 0 : errno;
    return exists;
}

bool createDirectoryWithIntermediateDirectories(const FileURL& directory, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    const std::string& path = directory.path();
    if (isDirectoryAtPath(path)) {
        return true;
    }
    // Each missing ancestor is made in turn; one made by someone else meanwhile is fine.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            failure = errno;
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    if (isDirectoryAtPath(path)) return true;
    failure = ENOTDIR;
    return false;
}

bool writeAtomically(const FileURL& file, std::string_view bytes, int* error) {
    return writeAtomicallyWithMode(file, bytes, 0666 & ~creationMask, error);
}

bool writeAtomicallyWithMode(const FileURL& file, std::string_view bytes, unsigned mode, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    const std::string& target = file.path();
    const auto slash = target.find_last_of('/');
    std::string temporary = parentPath(target) + "/." + target.substr(slash + 1) + ".XXXXXX";
    // mkostemp creates a new name exclusively, so a link planted under that name is never followed.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
        return false;
    }
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && writeAll(fd, bytes);
    if (!ok) failure = errno;
    if (::close(fd) != 0 && ok) {
        failure = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    if (ok) failure = errno;
    ::unlink(temporary.c_str());
    return false;
}

std::optional<std::string> readRegularFile(const FileURL& file, std::size_t maxBytes, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    const std::string& path = file.path();
    // The kind is checked before opening, because opening a FIFO or a device can block or act.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) failure = errno;
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) failure = errno;
        return std::nullopt;
    }
    std::optional<std::string> result;
    // Checked again on the open file: the entry may have been swapped since the first look.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= maxBytes) {
        // One byte beyond the size it has now shows whether it grew while being read; a file still
        // being written is not taken.
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t length = 0;
        bool failed = false;
        while (length < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + length, bytes.size() - length);
            if (count < 0) {
                if (errno == EINTR) continue;
                failed = true;
                break;
            }
            if (count == 0) break;
            length += static_cast<std::size_t>(count);
        }
        if (!failed && length <= static_cast<std::size_t>(status.st_size)) {
            bytes.resize(length);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace kestrova::platform::FileManager

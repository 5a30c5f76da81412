#include "platform/linux/workspace/DesktopExecutable.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform::linux {

std::optional<OpenFailure> executableProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return OpenFailure{OpenFailure::Reason::notFound, errno};
        }
        return OpenFailure{OpenFailure::Reason::system, errno};
    }
    // The mode bits alone would pass a file on a noexec mount; access asks the kernel, which knows.
    if (!S_ISREG(status.st_mode) || (status.st_mode & 0111) == 0 || access(path.c_str(), X_OK) != 0) {
        return OpenFailure{OpenFailure::Reason::notExecutable, EACCES};
    }
    return std::nullopt;
}

} // namespace kestrova::platform::linux

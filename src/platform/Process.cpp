#include "platform/Process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kestrova::platform {

void writeToStandardError(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void exitProcess(int status) { std::exit(status); }

} // namespace kestrova::platform

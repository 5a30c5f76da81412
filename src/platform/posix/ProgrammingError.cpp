/*
 * Writes the message to standard error and aborts; the direct write leaves nothing for abort to
 * flush.
 */
#include "platform/ProgrammingError.h"

#include "platform/Process.h"

#include <cstdlib>
#include <string>

namespace kestrova::platform {

void programmingError(std::string_view what) {
    std::string line = "programming error: ";
    line += what;
    line += '\n';
    writeToStandardError(line);
    std::abort();
}

} // namespace kestrova::platform

// kestrova-update-session: the installer's and the updated application's side of the session
// directory, for installers in any language.
#include "kit/RunKitCommand.h"
#include "platform/Process.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    kestrova::platform::prepareStandardStreams();
    const std::vector<std::string_view> words(argv, argv + argc);
    const char* directory = std::getenv(std::string(kestrova::kit::sessionDirectoryVariable).c_str());
    std::ostringstream errors;
    const int status = kestrova::kit::runKit(
        words, directory ? std::optional<std::string_view>(directory) : std::nullopt, std::cout, errors);
    std::cout.flush();
    kestrova::platform::writeToStandardError(errors.str());
    return status;
}

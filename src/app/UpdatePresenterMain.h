#pragma once

#include "platform/Application.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::app {

// Makes the process's application object. Called only once the arguments are known to be good,
// so that bad arguments never touch the display.
using ApplicationFactory = std::function<std::shared_ptr<platform::Application>()>;

// The start-up: parse the command line, then run the application with the presenter as its
// delegate. Bad arguments end the process with one line on standard error and status 2;
// `--version` ends it with the version line on standard output and status 0.
struct UpdatePresenterMain {
    static void main(const std::vector<std::string_view>& arguments, const ApplicationFactory& sharedApplication);

    // "KestrovaUpdatePresenter 1.2.3" and a line end.
    static std::string versionLine();

    static constexpr std::string_view missingArgumentsMessage = "Missing --session-dir or --app-path.\n";
    static constexpr int badArgumentsExitStatus = 2;
};

} // namespace kestrova::app

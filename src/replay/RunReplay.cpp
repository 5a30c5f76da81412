/*
 * Splits off the replay's own options, then starts the presenter with the remaining words on an
 * application built by a factory. Bad options and version requests end the process before that.
 */
#include "replay/RunReplay.h"

#include "app/PresenterArguments.h"
#include "app/UpdatePresenterMain.h"
#include "platform/ProjectVersion.h"
#include "platform/Process.h"
#include "replay/ReplayApplication.h"

#include <string>

namespace kestrova::replay {

int runReplay(const std::vector<std::string_view>& words, std::ostream& out, RealClock& realClock) {
    auto split = splitReplayOptions(words);
    if (const auto* error = std::get_if<std::string>(&split)) {
        platform::writeToStandardError(*error);
        // The process must end here: `split` holds the error text, and the std::get below would
        // throw.
        platform::exitProcess(app::UpdatePresenterMain::badArgumentsExitStatus);
    }
    const SplitCommandLine& commandLine = std::get<SplitCommandLine>(split);
    const ReplayOptions& options = commandLine.options;
    if (app::PresenterArguments::asksForVersion(commandLine.presenterWords)) {
        platform::writeToStandardOutput("KestrovaPresenterReplay " + std::string(platform::projectVersion) + "\n");
        platform::exitProcess(0);
    }

    std::shared_ptr<ReplayApplication> application;
    app::UpdatePresenterMain::main(commandLine.presenterWords, [&]() -> std::shared_ptr<platform::Application> {
        application = std::make_shared<ReplayApplication>(options, out, realClock);
        return application;
    });
    // No application, or one whose run has not ended, counts as 0; a replay stopped at its time
    // limit gives 4.
    return application && application->exitStatus() ? *application->exitStatus() : 0;
}

} // namespace kestrova::replay

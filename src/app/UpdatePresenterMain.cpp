/*
 * Turns the command line into one of three outcomes: a version line, an error exit, or a run of
 * the application, which is created only in that last case.
 */
#include "app/UpdatePresenterMain.h"

#include "app/PresenterAppDelegate.h"
#include "app/PresenterArguments.h"
#include "platform/Process.h"
#include "platform/ProjectVersion.h"

#include <string>

namespace kestrova::app {

void UpdatePresenterMain::main(const std::vector<std::string_view>& arguments,
                               const ApplicationFactory& sharedApplication) {
    // Comes before parse, which would reject a lone --version for lacking the required options.
    if (PresenterArguments::asksForVersion(arguments)) {
        platform::writeToStandardOutput(versionLine());
        platform::exitProcess(0);
    }
    const auto parsed = PresenterArguments::parse(arguments);
    // The dereference of parsed below relies on exitProcess not returning.
    if (!parsed) {
        platform::writeToStandardError(missingArgumentsMessage);
        platform::exitProcess(badArgumentsExitStatus);
    }
    std::shared_ptr<platform::Application> application = sharedApplication();
    application->setAppearance(platform::Appearance::light);
    application->setActivationPolicy(platform::ActivationPolicy::accessory);
    // This reference keeps the delegate alive; the application's own link to it is weak.
    auto delegate = std::make_shared<PresenterAppDelegate>(*parsed, *application);
    application->setDelegate(delegate);
    application->run();
    // The delegate is released first because it holds a plain reference to the application.
    delegate.reset();
    application.reset();
}

std::string UpdatePresenterMain::versionLine() {
    return "KestrovaUpdatePresenter " + std::string(platform::projectVersion) + "\n";
}

} // namespace kestrova::app

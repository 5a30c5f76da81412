#include "platform/gtk/DesktopWorkspace.h"

#include "platform/gtk/ApplicationLauncher.h"
#include "platform/gtk/DesktopApplicationResolver.h"
#include "platform/gtk/DesktopFileViewer.h"
#include "platform/gtk/DesktopOpenFailure.h"

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrova::platform {

namespace {

void openAndReport(const std::string& path, const OpenCompletion& completion) {
    auto resolved = resolveApplication(path);
    if (const auto* failure = std::get_if<OpenFailure>(&resolved)) {
        completion(std::nullopt, Error{openFailureDescription(path, *failure)});
        return;
    }
    const LaunchOutcome outcome = launchDetached(std::get<LaunchCommand>(resolved));
    if (outcome.errorNumber != 0) {
        const OpenFailure failure{outcome.errorNumber == EACCES ? OpenFailure::Reason::notExecutable
                                                                : OpenFailure::Reason::system,
                                  outcome.errorNumber};
        completion(std::nullopt, Error{openFailureDescription(path, failure)});
        return;
    }
    completion(RunningApplication{outcome.processIdentifier}, std::nullopt);
}

} // namespace

void DesktopWorkspace::openApplication(const FileURL& application, const OpenConfiguration&,
                                       OpenCompletion completion) {
    std::string path = application.path();
    try {
        std::thread([path, completion] { openAndReport(path, completion); }).detach();
    } catch (const std::system_error& error) {
        // Without a thread the request cannot run; the caller still hears about it exactly once.
        completion(std::nullopt, Error{openFailureDescription(path, {OpenFailure::Reason::system, error.code().value()})});
    }
}

void DesktopWorkspace::activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) {
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const FileURL& url : urls) {
        paths.push_back(url.path());
    }
    try {
        std::thread([paths = std::move(paths)] { revealInFileViewer(paths, sessionBusAddress()); }).detach();
    } catch (const std::system_error&) {
        // The reveal reports nothing to anyone, so a reveal that cannot start is simply dropped.
    }
}

} // namespace kestrova::platform

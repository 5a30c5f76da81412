// The presenter's side of the session directory: its two markers and the failure report.
#include "app/PresenterAppDelegate.h"
#include "platform/DateFormatter.h"
#include "platform/FileManager.h"
#include "session/FailureMessage.h"
#include "session/SessionFileNames.h"

namespace kestrova::app {

using platform::FileManager::createDirectoryWithIntermediateDirectories;
using platform::FileManager::readRegularFile;
using platform::FileManager::writeAtomically;

void PresenterAppDelegate::writeMarker(std::string_view name) {
    // Failures are silent by design: a marker that cannot be written is simply missing.
    if (!createDirectoryWithIntermediateDirectories(arguments.sessionDirectory)) return;
    const std::string timestamp = platform::iso8601String(application_.wallClock().now());
    writeAtomically(arguments.sessionDirectory.appendingPathComponent(name), timestamp);
}

void PresenterAppDelegate::markPresenterReady() { writeMarker(session::presenterReadyFileName); }

std::string PresenterAppDelegate::readFailureMessage() const {
    const auto report = readRegularFile(arguments.sessionDirectory.appendingPathComponent(session::installFailedFileName),
                                        session::maximumFailureReportSize);
    return session::failureMessageFromReport(report);
}

} // namespace kestrova::app

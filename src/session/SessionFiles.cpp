// The presenter's side of the session directory: its markers and the failure report, and the one
// line on standard error that tells an installer why one of them could not be read or written.
#include "app/PresenterAppDelegate.h"
#include "platform/DateFormatter.h"
#include "platform/FileManager.h"
#include "platform/Process.h"
#include "session/FailureMessage.h"
#include "session/SessionFileNames.h"

namespace kestrova::app {

using platform::FileManager::createDirectoryWithIntermediateDirectories;
using platform::FileManager::readRegularFile;
using platform::FileManager::writeAtomically;

void PresenterAppDelegate::writeMarker(std::string_view name) {
    // A marker that cannot be written is simply missing; the run goes on as it would with it.
    int error = 0;
    if (!createDirectoryWithIntermediateDirectories(arguments.sessionDirectory, &error)) {
        reportFileProblem(FileProblem::writingMarker, arguments.sessionDirectory.path(), error);
        return;
    }
    const std::string timestamp = platform::iso8601String(application_.wallClock().now());
    const platform::FileURL marker = arguments.sessionDirectory.appendingPathComponent(name);
    if (!writeAtomically(marker, timestamp, &error)) reportFileProblem(FileProblem::writingMarker, marker.path(), error);
}

void PresenterAppDelegate::markPresenterReady() { writeMarker(session::presenterReadyFileName); }

std::string PresenterAppDelegate::readFailureMessage() const {
    const platform::FileURL reportFile = arguments.sessionDirectory.appendingPathComponent(session::installFailedFileName);
    int error = 0;
    const auto report = readRegularFile(reportFile, session::maximumFailureReportSize, &error);
    if (error != 0) reportFileProblem(FileProblem::readingFailureReport, reportFile.path(), error);
    return session::failureMessageFromReport(report);
}

bool PresenterAppDelegate::sessionFileExists(const std::string& path) {
    int error = 0;
    const bool exists = platform::FileManager::fileExistsAtPath(path, error);
    // What keeps one file from being looked at (no search permission, not a directory) keeps them
    // all: the directory is named, once.
    if (error != 0) reportFileProblem(FileProblem::readingSessionDirectory, arguments.sessionDirectory.path(), error);
    return exists;
}

void PresenterAppDelegate::reportFileProblem(FileProblem problem, const std::string& path, int error) const {
    if (error == 0 || !reportedFileProblems_.emplace(problem, error).second) return;
    std::string line = "KestrovaUpdatePresenter: ";
    switch (problem) {
    case FileProblem::readingSessionDirectory: line += "cannot read the session directory "; break;
    case FileProblem::readingFailureReport: line += "cannot read the failure report "; break;
    case FileProblem::writingMarker: line += "cannot write "; break;
    }
    line += path + ": " + platform::systemErrorDescription(error) + "\n";
    platform::writeToStandardError(line);
}

} // namespace kestrova::app

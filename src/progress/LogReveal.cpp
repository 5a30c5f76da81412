// The logs button: show the log directory, or the session directory in its place.
#include "app/PresenterAppDelegate.h"
#include "platform/FileManager.h"

namespace kestrova::app {

void PresenterAppDelegate::openLogs() {
    const bool logDirectoryExists =
        arguments.logDirectory && platform::FileManager::fileExistsAtPath(arguments.logDirectory->path());
    const platform::FileURL& target = logDirectoryExists ? *arguments.logDirectory : arguments.sessionDirectory;
    application_.workspace().activateFileViewerSelectingURLs({target});
}

} // namespace kestrova::app

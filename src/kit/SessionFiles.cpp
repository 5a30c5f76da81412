#include "kit/SessionFiles.h"

#include "platform/FileManager.h"
#include "platform/Process.h"
#include "session/SessionFileNames.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cerrno>

namespace kestrova::kit {

namespace {

using Json = nlohmann::json;

std::string asJsonText(const Json& value) {
    // Not ASCII-escaped, so the report stays readable in a log; invalid UTF-8 replaced.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// True when an entry is at the path, false when nothing is; the error number when the path
// cannot be looked at.
std::variant<bool, int> entryExists(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return true;
    if (errno == ENOENT) return false;
    return errno;
}

} // namespace

std::string failureReport(std::string_view message) {
    return asJsonText(Json{{"message", std::string(message)}});
}

std::string appReadyContent(const std::optional<std::string>& appVersion) {
    return asJsonText(appVersion ? Json{{"version", *appVersion}} : Json::object());
}

std::string pathErrorLine(std::string_view what, const std::string& path, int error) {
    return "kestrova-update-session: " + std::string(what) + " " + path + ": " + platform::systemErrorDescription(error) +
           "\n";
}

std::optional<std::string> writeSessionFile(const platform::FileURL& directory, std::string_view name,
                                            std::string_view bytes) {
    const platform::FileURL file = directory.appendingPathComponent(name);
    int error = 0;
    if (platform::FileManager::writeAtomicallyWithMode(file, bytes, sessionFilePermissions, &error)) return std::nullopt;
    return pathErrorLine("cannot write", file.path(), error);
}

std::string_view outcomeWord(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::finished: return "finished";
    case RunOutcome::reopened: return "reopened";
    case RunOutcome::none: break;
    }
    return "none";
}

std::variant<RunOutcome, std::string> readOutcome(const platform::FileURL& directory) {
    // The directory itself must be there: a missing one names the wrong session, not a run
    // without an outcome.
    struct stat status {};
    if (::stat(directory.path().c_str(), &status) != 0) return pathErrorLine("cannot read", directory.path(), errno);
    if (!S_ISDIR(status.st_mode)) return pathErrorLine("cannot read", directory.path(), ENOTDIR);
    for (const auto& [name, outcome] : {std::pair{session::presenterFinishedFileName, RunOutcome::finished},
                                        std::pair{session::presenterReopenedFileName, RunOutcome::reopened}}) {
        const std::string path = directory.appendingPathComponent(name).path();
        const auto exists = entryExists(path);
        if (const int* error = std::get_if<int>(&exists)) return pathErrorLine("cannot read", path, *error);
        if (std::get<bool>(exists)) return outcome;
    }
    return RunOutcome::none;
}

} // namespace kestrova::kit

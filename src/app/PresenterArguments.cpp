#include "app/PresenterArguments.h"

#include "platform/FileManager.h"
#include "platform/TextServices.h"

#include <charconv>
#include <map>

namespace kestrova::app {

using platform::FileURL;
using platform::PathKind;
using platform::trimmingWhitespaceAndNewlines;

namespace {

// The application as a file URL of the kind that is on disk now, at the path as the URL keeps it
// (absolute, no trailing slash), which is also where it is started from: a program or a desktop
// entry is a file, and a bundle or an AppDir a directory. A path where nothing is yet is taken, as
// always, for the bundle it names. Only the kind is read; nothing checks that it can be started.
FileURL applicationURL(const std::string& path) {
    FileURL url = FileURL::fileURLWithPath(path, PathKind::directory);
    const std::string& standardized = url.path();
    if (platform::FileManager::fileExistsAtPath(standardized) &&
        !platform::FileManager::isDirectoryAtPath(standardized)) {
        url = FileURL::fileURLWithPath(standardized, PathKind::file);
    }
    return url;
}

// A process identifier in decimal digits alone, from 1 to the largest the kernel can give; no
// sign, no other base. Zero and negative numbers name process groups to kill(2), never a process.
std::optional<int> processIdentifier(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

} // namespace

bool PresenterArguments::asksForVersion(const std::vector<std::string_view>& arguments) {
    // The same walk as parse's, so that a value that reads "--version" stays a value.
    for (std::size_t i = 1; i < arguments.size();) {
        if (arguments[i] == "--version") return true;
        i += arguments[i].starts_with("--") && i + 1 < arguments.size() ? 2 : 1;
    }
    return false;
}

std::optional<PresenterArguments> PresenterArguments::parse(const std::vector<std::string_view>& arguments) {
    // A word starting with "--" takes the next word as its value, whatever that word is.
    std::map<std::string_view, std::string_view> options;
    for (std::size_t i = 1; i < arguments.size();) {
        if (arguments[i].starts_with("--") && i + 1 < arguments.size()) {
            options[arguments[i]] = arguments[i + 1];
            i += 2;
        } else {
            i += 1;
        }
    }
    if (options.empty()) return std::nullopt;

    const auto trimmedValue = [&](std::string_view option) -> std::string {
        const auto found = options.find(option);
        return found == options.end() ? std::string() : trimmingWhitespaceAndNewlines(found->second);
    };
    const std::string sessionPath = trimmedValue("--session-dir");
    if (sessionPath.empty()) return std::nullopt;
    const std::string appPath = trimmedValue("--app-path");
    if (appPath.empty()) return std::nullopt;
    const std::string logPath = trimmedValue("--log-path");

    return PresenterArguments{
        .sessionDirectory = FileURL::fileURLWithPath(sessionPath, PathKind::directory),
        .appURL = applicationURL(appPath),
        .sourceVersion = trimmedValue("--source-version"),
        .targetVersion = trimmedValue("--target-version"),
        .logDirectory = logPath.empty() ? std::nullopt
                                        : std::optional(FileURL::fileURLWithPath(logPath, PathKind::directory)),
        .installerProcessIdentifier = processIdentifier(trimmedValue("--installer-pid")),
    };
}

} // namespace kestrova::app

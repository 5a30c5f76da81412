#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova::kit {

// The other side's files are 0644 whatever the creation mask: the presenter may run as another
// user than the installer (a root installer, the desktop user's window), and a file it cannot read
// would show the general text instead of the installer's message.
inline constexpr unsigned sessionFilePermissions = 0644;

// The failure report as the presenter reads it: a JSON object whose "message" is the message,
// every byte and line of it escaped as JSON needs. Bytes that are not UTF-8 become U+FFFD, so that
// the rest of the message still shows (a report that is not UTF-8 would give the general text).
std::string failureReport(std::string_view message);

// What `app-ready` writes: the presenter looks only for the file, the version is for people.
std::string appReadyContent(const std::optional<std::string>& appVersion);

// Writes the file into the directory atomically (a temporary file beside it, renamed into place)
// with `sessionFilePermissions`. Nothing on success, else the line for standard error naming the
// path and the reason. The directory is not created: the installer makes it, and a directory
// that has gone must not come back under a stale name.
std::optional<std::string> writeSessionFile(const platform::FileURL& directory, std::string_view name,
                                            std::string_view bytes);

// How the presenter's run ended, from its markers: `presenter-finished` (success) first, then
// `presenter-reopened` (the user reopened the application), else none of them.
enum class RunOutcome { finished, reopened, none };
std::string_view outcomeWord(RunOutcome outcome);

// The outcome, or the line for standard error when the directory cannot be looked into.
std::variant<RunOutcome, std::string> readOutcome(const platform::FileURL& directory);

// The line for standard error about a path and the system's error number.
std::string pathErrorLine(std::string_view what, const std::string& path, int error);

} // namespace kestrova::kit

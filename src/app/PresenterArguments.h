#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::app {

// The launch options, fixed once parsed. Nothing here has been checked against the file system,
// except the kind of `appURL`: a program or a desktop entry is a file, a bundle a directory.
struct PresenterArguments {
    platform::FileURL sessionDirectory;
    platform::FileURL appURL;
    std::string sourceVersion;
    std::string targetVersion;
    std::optional<platform::FileURL> logDirectory;
    // The installer's process, from --installer-pid: a decimal number from 1 up, white space
    // around it allowed. Anything else, like a blank value, counts as not given.
    std::optional<int> installerProcessIdentifier;

    // Reads the whole argument vector, the program's path first. Options are "--name value" word
    // pairs; no record when --session-dir or --app-path is missing or blank.
    static std::optional<PresenterArguments> parse(const std::vector<std::string_view>& arguments);

    // Whether the words ask for the version: `--version` where an option word stands (not as the
    // value of the option before it). It takes no value.
    static bool asksForVersion(const std::vector<std::string_view>& arguments);

    friend bool operator==(const PresenterArguments&, const PresenterArguments&) = default;
};

} // namespace kestrova::app

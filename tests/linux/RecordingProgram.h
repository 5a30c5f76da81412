#pragma once

#include "DesktopTestFiles.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::desktoptest {

// How a recording program found itself started.
struct ProgramRecord {
    int processIdentifier = 0;
    std::string workingDirectory;
    std::string appDirectory;
    std::vector<std::string> arguments;
};

// A shell script that writes its process id, working directory, APPDIR and arguments ($0 first) to
// `record`, whole or not at all, and then runs `then`. The record path must hold no single quote.
inline std::string recordingScript(const std::filesystem::path& record, std::string_view then = "") {
    return "#!/bin/sh\n"
           "record='" + record.string() + "'\n"
           "{ echo \"$$\"; pwd -P; printf '%s\\n' \"${APPDIR-}\"; printf '%s\\n' \"$0\" \"$@\"; } > \"$record.part\" "
           "&& mv \"$record.part\" \"$record\"\n" + std::string(then) + "\n";
}

inline std::optional<ProgramRecord> waitForRecord(const std::filesystem::path& record) {
    if (!waitUntil([&] { return std::filesystem::exists(record); })) {
        return std::nullopt;
    }
    std::istringstream lines(readFile(record));
    ProgramRecord result;
    std::string line;
    std::getline(lines, line);
    result.processIdentifier = std::stoi(line);
    std::getline(lines, result.workingDirectory);
    std::getline(lines, result.appDirectory);
    while (std::getline(lines, line)) {
        result.arguments.push_back(line);
    }
    return result;
}

} // namespace kestrova::desktoptest

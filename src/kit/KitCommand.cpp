#include "kit/KitCommand.h"

#include "platform/TextServices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

namespace kestrova::kit {
namespace {

using platform::FileURL;
using platform::PathKind;

// The words after the command: the options it knows with their values, and the other words in order.
struct CommandWords {
    std::map<std::string_view, std::string_view> options;
    std::vector<std::string_view> positional;
};

std::variant<CommandWords, UsageError> splitWords(const std::vector<std::string_view>& words,
                                                  std::initializer_list<std::string_view> known) {
    CommandWords split;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (!word.starts_with("--")) {
            split.positional.push_back(word);
            continue;
        }
        if (std::find(known.begin(), known.end(), word) == known.end()) {
            return UsageError{"unknown option " + std::string(word)};
        }
        if (i + 1 >= words.size()) return UsageError{std::string(word) + " needs a value"};
        split.options[word] = words[++i];
    }
    return split;
}

std::optional<FileURL> directoryFrom(std::string_view word) {
    const std::string path = platform::trimmingWhitespaceAndNewlines(word);
    if (path.empty()) return std::nullopt;
    return FileURL::fileURLWithPath(path, PathKind::directory);
}

// Seconds written as a plain decimal number, zero or more.
std::optional<double> secondsFrom(std::string_view word) {
    if (word.empty() || word.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<pid_t> processFrom(std::string_view word) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const long long value = std::strtoll(std::string(word).c_str(), nullptr, 10);
    if (value <= 0 || value > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(value);
}

UsageError blankDirectory(std::string_view command) {
    return UsageError{std::string(command) + ": DIR is blank"};
}

} // namespace

std::variant<KitCommand, UsageError> parseKitCommand(const std::vector<std::string_view>& words,
                                                     std::optional<std::string_view> environmentDirectory) {
    if (words.size() < 2) return UsageError{"no command"};
    const std::string_view command = words[1];
    const std::size_t rest = words.size() - 2;

    if (command == "--version" || command == "--help") {
        if (rest != 0) return UsageError{std::string(command) + " takes no arguments"};
        if (command == "--version") return KitCommand{ShowVersion{}};
        return KitCommand{ShowUsage{}};
    }

    if (command == "fail") {
        // The message is taken as it is, whatever it starts with: no options here.
        if (rest != 2) return UsageError{"fail takes DIR and MESSAGE"};
        const auto directory = directoryFrom(words[2]);
        if (!directory) return blankDirectory(command);
        return KitCommand{Fail{*directory, std::string(words[3])}};
    }

    if (command == "cancel" || command == "outcome") {
        const auto split = splitWords(words, {});
        if (const auto* error = std::get_if<UsageError>(&split)) return *error;
        const auto& positional = std::get<CommandWords>(split).positional;
        if (positional.size() != 1) return UsageError{std::string(command) + " takes one DIR"};
        const auto directory = directoryFrom(positional[0]);
        if (!directory) return blankDirectory(command);
        if (command == "cancel") return KitCommand{Cancel{*directory}};
        return KitCommand{Outcome{*directory}};
    }

    if (command == "wait-ready") {
        const auto split = splitWords(words, {"--timeout", "--pid"});
        if (const auto* error = std::get_if<UsageError>(&split)) return *error;
        const auto& [options, positional] = std::get<CommandWords>(split);
        if (positional.size() != 1) return UsageError{"wait-ready takes one DIR"};
        const auto directory = directoryFrom(positional[0]);
        if (!directory) return blankDirectory(command);
        WaitReady wait{.directory = *directory, .timeoutSeconds = defaultReadyTimeoutSeconds, .presenter = std::nullopt};
        if (const auto timeout = options.find("--timeout"); timeout != options.end()) {
            const auto seconds = secondsFrom(timeout->second);
            if (!seconds) return UsageError{"--timeout needs seconds, not " + std::string(timeout->second)};
            wait.timeoutSeconds = *seconds;
        }
        if (const auto pid = options.find("--pid"); pid != options.end()) {
            wait.presenter = processFrom(pid->second);
            if (!wait.presenter) return UsageError{"--pid needs a process id, not " + std::string(pid->second)};
        }
        return KitCommand{wait};
    }

    if (command == "app-ready") {
        const auto split = splitWords(words, {"--app-version"});
        if (const auto* error = std::get_if<UsageError>(&split)) return *error;
        const auto& [options, positional] = std::get<CommandWords>(split);
        if (positional.size() > 1) return UsageError{"app-ready takes at most one DIR"};
        std::optional<FileURL> directory;
        if (!positional.empty()) {
            directory = directoryFrom(positional[0]);
            if (!directory) return blankDirectory(command);
        } else {
            if (environmentDirectory) directory = directoryFrom(*environmentDirectory);
            if (!directory) {
                return UsageError{"app-ready: no DIR given and " + std::string(sessionDirectoryVariable) +
                                  " is not set"};
            }
        }
        AppReady ready{.directory = *directory, .appVersion = std::nullopt};
        if (const auto version = options.find("--app-version"); version != options.end()) {
            ready.appVersion = std::string(version->second);
        }
        return KitCommand{ready};
    }

    return UsageError{"unknown command " + std::string(command)};
}

} // namespace kestrova::kit

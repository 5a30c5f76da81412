#include "kit/RunKitCommand.h"

#include "kit/ReadyWait.h"
#include "kit/SessionFiles.h"
#include "platform/Date.h"
#include "platform/DateFormatter.h"
#include "platform/ProjectVersion.h"
#include "session/SessionFileNames.h"

#include <type_traits>

namespace kestrova::kit {
namespace {

int written(const std::optional<std::string>& error, std::ostream& err) {
    if (!error) return status::done;
    err << *error;
    return status::failed;
}

} // namespace

int runKitCommand(const KitCommand& command, std::ostream& out, std::ostream& err) {
    return std::visit(
        [&](const auto& verb) -> int {
            using Verb = std::decay_t<decltype(verb)>;
            if constexpr (std::is_same_v<Verb, WaitReady>) {
                const auto result = waitForPresenterReady(verb.directory, verb.timeoutSeconds, verb.presenter);
                if (const auto* line = std::get_if<std::string>(&result)) {
                    err << *line;
                    return status::failed;
                }
                switch (std::get<ReadyWaitResult>(result)) {
                case ReadyWaitResult::ready: return status::done;
                case ReadyWaitResult::timedOut: return status::timedOut;
                case ReadyWaitResult::presenterEnded: return status::presenterEnded;
                }
                return status::failed;
            } else if constexpr (std::is_same_v<Verb, Fail>) {
                return written(writeSessionFile(verb.directory, session::installFailedFileName,
                                                failureReport(verb.message)),
                               err);
            } else if constexpr (std::is_same_v<Verb, Cancel>) {
                // Only its existence counts; the time says when it was asked, for the logs.
                const std::string timestamp = platform::iso8601String(platform::SystemWallClock().now());
                return written(writeSessionFile(verb.directory, session::cancelFileName, timestamp), err);
            } else if constexpr (std::is_same_v<Verb, AppReady>) {
                return written(writeSessionFile(verb.directory, session::appReadyFileName,
                                                appReadyContent(verb.appVersion)),
                               err);
            } else if constexpr (std::is_same_v<Verb, Outcome>) {
                const auto outcome = readOutcome(verb.directory);
                if (const auto* line = std::get_if<std::string>(&outcome)) {
                    err << *line;
                    return status::failed;
                }
                out << outcomeWord(std::get<RunOutcome>(outcome)) << '\n';
                return status::done;
            } else if constexpr (std::is_same_v<Verb, ShowVersion>) {
                out << "kestrova-update-session " << platform::projectVersion << '\n';
                return status::done;
            } else {
                static_assert(std::is_same_v<Verb, ShowUsage>);
                out << usageText;
                return status::done;
            }
        },
        command);
}

int runKit(const std::vector<std::string_view>& words, std::optional<std::string_view> environmentDirectory,
           std::ostream& out, std::ostream& err) {
    const auto parsed = parseKitCommand(words, environmentDirectory);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        err << "kestrova-update-session: " << error->reason << '\n' << usageText;
        return status::badUsage;
    }
    return runKitCommand(std::get<KitCommand>(parsed), out, err);
}

} // namespace kestrova::kit

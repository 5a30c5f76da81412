#include "platform/gtk/DesktopWorkspace.h"

#include "platform/gtk/ApplicationLauncher.h"
#include "platform/gtk/DesktopApplicationResolver.h"
#include "platform/gtk/DesktopFileViewer.h"
#include "platform/gtk/DesktopOpenFailure.h"
#include "platform/gtk/ProcessHandle.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace kestrova::platform {

// The process last started for each path, while it may still run, and the paths being started now.
class DesktopWorkspace::StartedApplications {
public:
    // The right and duty to start the application at one path: whoever waits for that path waits
    // until the claim ends, with a process to share or, when it ends without one, to start anew.
    class Claim {
    public:
        Claim(StartedApplications& owner, std::string path) : owner_(&owner), path_(std::move(path)) {}
        ~Claim() { abandon(); }
        Claim(Claim&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), path_(std::move(other.path_)) {}
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // Ends the claim with the started process; an empty handle records nothing.
        void started(int processIdentifier, ProcessHandle process) { end(processIdentifier, std::move(process)); }

        // Ends the claim without a process, as a failed start does.
        void abandon() { end(0, {}); }

    private:
        void end(int processIdentifier, ProcessHandle process) {
            if (owner_ != nullptr) {
                std::exchange(owner_, nullptr)->finish(path_, processIdentifier, std::move(process));
            }
        }

        StartedApplications* owner_;
        std::string path_;
    };

    // The process started for the path when it still runs, else the claim to start it. Waits while
    // another request is starting the same path.
    std::variant<RunningApplication, Claim> runningOrClaim(const std::string& path) {
        std::unique_lock lock(mutex_);
        for (;;) {
            forgetEnded();
            const auto found = entries_.find(path);
            if (found == entries_.end()) {
                entries_.emplace(path, Entry{});
                return Claim(*this, path);
            }
            if (!found->second.starting) {
                return RunningApplication{found->second.processIdentifier};
            }
            changed_.wait(lock);
        }
    }

private:
    struct Entry {
        bool starting = true;
        int processIdentifier = 0;
        ProcessHandle process;
    };

    // Drops the processes that have ended, so that the next open starts the application again and
    // no handle stays open for a program long gone.
    void forgetEnded() {
        std::erase_if(entries_, [](const auto& entry) { return !entry.second.starting && entry.second.process.hasExited(); });
    }

    void finish(const std::string& path, int processIdentifier, ProcessHandle process) {
        {
            const std::lock_guard lock(mutex_);
            if (process.isEmpty()) {
                // A failure is not kept, so the next open tries again; nor is a process without a
                // handle, which could not be told from a later one with the same identifier.
                entries_.erase(path);
            } else {
                entries_.insert_or_assign(path, Entry{false, processIdentifier, std::move(process)});
            }
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Entry> entries_;
};

namespace {

void openAndReport(const std::string& path, DesktopWorkspace::StartedApplications& started, const OpenCompletion& completion) {
    // Waiters are let go before the completion runs, which may take as long as its caller likes.
    auto reuse = started.runningOrClaim(path);
    if (const auto* running = std::get_if<RunningApplication>(&reuse)) {
        completion(*running, std::nullopt);
        return;
    }
    auto claim = std::get<DesktopWorkspace::StartedApplications::Claim>(std::move(reuse));

    auto resolved = resolveApplication(path);
    if (const auto* failure = std::get_if<OpenFailure>(&resolved)) {
        claim.abandon();
        completion(std::nullopt, Error{openFailureDescription(path, *failure)});
        return;
    }
    LaunchOutcome outcome = launchDetached(std::get<LaunchCommand>(resolved));
    if (outcome.errorNumber != 0) {
        const OpenFailure failure{outcome.errorNumber == EACCES ? OpenFailure::Reason::notExecutable
                                                                : OpenFailure::Reason::system,
                                  outcome.errorNumber};
        claim.abandon();
        completion(std::nullopt, Error{openFailureDescription(path, failure)});
        return;
    }
    claim.started(outcome.processIdentifier, std::move(outcome.process));
    completion(RunningApplication{outcome.processIdentifier}, std::nullopt);
}

} // namespace

DesktopWorkspace::DesktopWorkspace() : started_(std::make_shared<StartedApplications>()) {}

void DesktopWorkspace::openApplication(const FileURL& application, const OpenConfiguration&,
                                       OpenCompletion completion) {
    std::string path = application.path();
    try {
        std::thread([path, started = started_, completion] { openAndReport(path, *started, completion); }).detach();
    } catch (const std::system_error& error) {
        // Without a thread the request cannot run; the caller still hears about it exactly once.
        completion(std::nullopt, Error{openFailureDescription(path, {OpenFailure::Reason::system, error.code().value()})});
    }
}

void DesktopWorkspace::activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) {
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const FileURL& url : urls) {
        paths.push_back(url.path());
    }
    try {
        std::thread([paths = std::move(paths)] { revealInFileViewer(paths, sessionBusAddress()); }).detach();
    } catch (const std::system_error&) {
        // The reveal reports nothing to anyone, so a reveal that cannot start is simply dropped.
    }
}

} // namespace kestrova::platform

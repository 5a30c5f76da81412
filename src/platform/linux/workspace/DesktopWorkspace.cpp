#include "platform/linux/workspace/DesktopWorkspace.h"

#include "platform/linux/process/ApplicationLauncher.h"
#include "platform/linux/workspace/DesktopApplicationResolver.h"
#include "platform/linux/workspace/DesktopEntryLaunch.h"
#include "platform/linux/workspace/DesktopFileViewer.h"
#include "platform/linux/workspace/DesktopOpenFailure.h"
#include "platform/linux/process/ProcessHandle.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/Mutex.h"

#include <cerrno>
#include <future>
#include <map>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace kestrova::platform::linux {

namespace {

// What an open request reports to its completion.
struct OpenOutcome {
    std::optional<RunningApplication> application;
    std::optional<Error> error;
};

OpenOutcome failed(const std::string& path, const OpenFailure& failure) {
    return OpenOutcome{std::nullopt, Error{openFailureDescription(path, failure)}};
}

} // namespace

// The process last started for each path, while it may still run, and the paths being started now.
class DesktopWorkspace::StartedApplications {
    // Read and written under the mutex_ below, which the thread-safety analysis cannot name from
    // here.
    struct Pending {
        bool finished = false;
        bool abandoned = false;
        OpenOutcome outcome;
    };

public:
    // The right and duty to start the application at one path: whoever waits for that path waits
    // until the claim ends, and then hears its outcome, or, when it was abandoned, starts anew.
    class Claim {
    public:
        Claim(StartedApplications& owner, std::string path) : owner_(&owner), path_(std::move(path)) {}
        ~Claim() { abandon(); }
        Claim(Claim&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), path_(std::move(other.path_)) {}
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // Ends the claim with its outcome, and the process to share while it runs; an empty handle
        // records no process, so the next open starts the application again.
        void finish(const OpenOutcome& outcome, int processIdentifier = 0, ProcessHandle process = {}) {
            if (owner_ != nullptr) {
                std::exchange(owner_, nullptr)->finish(path_, outcome, processIdentifier, std::move(process));
            }
        }

        // Ends the claim without an outcome: the next one waiting tries itself.
        void abandon() {
            if (owner_ != nullptr) {
                std::exchange(owner_, nullptr)->abandon(path_);
            }
        }

    private:
        StartedApplications* owner_;
        std::string path_;
    };

    // The process started for the path when it still runs, the outcome of the start that was
    // pending when this was asked, or else the claim to start it.
    std::variant<RunningApplication, OpenOutcome, Claim> runningOrClaim(const std::string& path) {
        MutexLock lock(mutex_);
        for (;;) {
            forgetEnded();
            const auto found = entries_.find(path);
            if (found == entries_.end()) {
                entries_.emplace(path, Entry{std::make_shared<Pending>(), 0, {}});
                return Claim(*this, path);
            }
            if (!found->second.pending) {
                return RunningApplication{found->second.processIdentifier};
            }
            const std::shared_ptr<Pending> pending = found->second.pending;
            while (!pending->finished && !pending->abandoned) changed_.wait(lock);
            if (pending->finished) {
                return pending->outcome;
            }
        }
    }

private:
    struct Entry {
        std::shared_ptr<Pending> pending;
        int processIdentifier = 0;
        ProcessHandle process;
    };

    // Drops the processes that have ended, so that the next open starts the application again and
    // no handle stays open for a program long gone.
    void forgetEnded() REQUIRES(mutex_) {
        std::erase_if(entries_, [](const auto& entry) { return !entry.second.pending && entry.second.process.hasExited(); });
    }

    void finish(const std::string& path, const OpenOutcome& outcome, int processIdentifier, ProcessHandle process) {
        {
            const MutexLock lock(mutex_);
            const auto found = entries_.find(path);
            if (found == entries_.end()) {
                return;
            }
            found->second.pending->outcome = outcome;
            found->second.pending->finished = true;
            if (process.isEmpty()) {
                // A failure is not kept, so the next open tries again; nor is a process without a
                // handle, which could not be told from a later one with the same identifier.
                entries_.erase(found);
            } else {
                found->second = Entry{nullptr, processIdentifier, std::move(process)};
            }
        }
        changed_.notifyAll();
    }

    void abandon(const std::string& path) {
        {
            const MutexLock lock(mutex_);
            const auto found = entries_.find(path);
            if (found == entries_.end()) {
                return;
            }
            found->second.pending->abandoned = true;
            entries_.erase(found);
        }
        changed_.notifyAll();
    }

    Mutex mutex_;
    Condition changed_;
    std::map<std::string, Entry> entries_ GUARDED_BY(mutex_);
};

// Whether a reveal is under way: a press meanwhile is answered by that reveal.
class DesktopWorkspace::Reveals {
public:
    bool begin() {
        const MutexLock lock(mutex_);
        return !std::exchange(pending_, true);
    }
    void end() {
        const MutexLock lock(mutex_);
        pending_ = false;
    }

private:
    Mutex mutex_;
    bool pending_ GUARDED_BY(mutex_) = false;
};

namespace {

// The outcome of a program that ended within the grace period: status 0 is a launcher that handed
// over to a running copy, anything else a failure saying how it ended.
OpenOutcome endedWithinGrace(const std::string& path, int processIdentifier, int waitStatus) {
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
        return OpenOutcome{RunningApplication{processIdentifier}, std::nullopt};
    }
    return failed(path, OpenFailure{OpenFailure::Reason::quitAtOnce, 0, waitStatus});
}

// How a child of this process ended within the grace period (reaped), or nothing while it runs.
std::optional<int> reapWithinGrace(int processIdentifier, const ProcessHandle& process) {
    process.waitForExit(DesktopWorkspace::startupGrace);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(processIdentifier, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended == processIdentifier) {
        return status;
    }
    return std::nullopt;
}

} // namespace

// One open request, run on a thread of its own, and its two ways of starting the application.
class DesktopWorkspace::OpenRequest {
public:
    static void openAndReport(const std::string& path, StartedApplications& started, DesktopLaunchSite& site,
                              const OpenCompletion& completion);

private:
    static void openCommand(const std::string& path, const LaunchCommand& command, StartedApplications::Claim& claim,
                            const OpenCompletion& completion);
    static void openEntry(const std::string& path, DesktopLaunchSite& site, StartedApplications::Claim& claim,
                          const OpenCompletion& completion);
};

void DesktopWorkspace::OpenRequest::openCommand(const std::string& path, const LaunchCommand& command,
                                                StartedApplications::Claim& claim, const OpenCompletion& completion) {
    LaunchOutcome outcome = launchDetached(command, DesktopWorkspace::startupGrace);
    OpenOutcome result;
    if (outcome.errorNumber != 0) {
        result = failed(path, OpenFailure{outcome.errorNumber == EACCES ? OpenFailure::Reason::notExecutable
                                                                        : OpenFailure::Reason::system,
                                          outcome.errorNumber});
        claim.finish(result);
    } else if (outcome.waitStatus) {
        result = endedWithinGrace(path, outcome.processIdentifier, *outcome.waitStatus);
        claim.finish(result);
    } else {
        result = OpenOutcome{RunningApplication{outcome.processIdentifier}, std::nullopt};
        claim.finish(result, outcome.processIdentifier, std::move(outcome.process));
    }
    completion(result.application, result.error);
}

void DesktopWorkspace::OpenRequest::openEntry(const std::string& path, DesktopLaunchSite& site,
                                              StartedApplications::Claim& claim, const OpenCompletion& completion) {
    auto launched = std::make_shared<std::promise<EntryLaunchOutcome>>();
    std::future<EntryLaunchOutcome> arrived = launched->get_future();
    site.run([path, launched](GAppLaunchContext* context, std::function<void()> finished) {
        launchDesktopEntry(path, context, [launched, finished](EntryLaunchOutcome outcome) {
            launched->set_value(std::move(outcome));
            finished();
        });
    });
    const EntryLaunchOutcome outcome = arrived.get();

    if (outcome.failure) {
        const OpenOutcome result = failed(path, *outcome.failure);
        claim.finish(result);
        completion(result.application, result.error);
        return;
    }
    if (outcome.processIdentifier == 0) {
        // Activated over D-Bus: there is no process of ours to watch, and the bus has answered.
        const OpenOutcome result{RunningApplication{0}, std::nullopt};
        claim.finish(result);
        completion(result.application, result.error);
        return;
    }
    const int program = outcome.processIdentifier;
    ProcessHandle process = ProcessHandle::open(program);
    if (const auto status = reapWithinGrace(program, process)) {
        const OpenOutcome result = endedWithinGrace(path, program, *status);
        claim.finish(result);
        completion(result.application, result.error);
        return;
    }
    const OpenOutcome result{RunningApplication{program}, std::nullopt};
    claim.finish(result, program, std::move(process));
    completion(result.application, result.error);
    // The program is this process's child: reap it when it ends, so that it never stays a zombie.
    while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void DesktopWorkspace::OpenRequest::openAndReport(const std::string& path, StartedApplications& started,
                                                  DesktopLaunchSite& site, const OpenCompletion& completion) {
    // Waiters are let go before the completion runs, which may take as long as its caller likes.
    auto reuse = started.runningOrClaim(path);
    if (const auto* running = std::get_if<RunningApplication>(&reuse)) {
        completion(*running, std::nullopt);
        return;
    }
    if (const auto* shared = std::get_if<OpenOutcome>(&reuse)) {
        completion(shared->application, shared->error);
        return;
    }
    auto claim = std::get<StartedApplications::Claim>(std::move(reuse));

    const ResolvedApplication resolved = resolveApplication(path);
    if (const auto* failure = std::get_if<OpenFailure>(&resolved)) {
        const OpenOutcome result = failed(path, *failure);
        claim.finish(result);
        completion(result.application, result.error);
    } else if (const auto* command = std::get_if<LaunchCommand>(&resolved)) {
        openCommand(path, *command, claim, completion);
    } else {
        openEntry(std::get<DesktopEntryFile>(resolved).path, site, claim, completion);
    }
}

DesktopWorkspace::DesktopWorkspace(std::shared_ptr<DesktopLaunchSite> launchSite)
    : launchSite_(std::move(launchSite)), started_(std::make_shared<StartedApplications>()),
      reveals_(std::make_shared<Reveals>()) {}

void DesktopWorkspace::openApplication(const FileURL& application, const OpenConfiguration&,
                                       OpenCompletion completion) {
    std::string path = application.path();
    try {
        std::thread([path, started = started_, site = launchSite_, completion] {
            OpenRequest::openAndReport(path, *started, *site, completion);
        }).detach();
    } catch (const std::system_error& error) {
        // Without a thread the request cannot run; the caller still hears about it exactly once.
        completion(std::nullopt, Error{openFailureDescription(path, {OpenFailure::Reason::system, error.code().value()})});
    }
}

void DesktopWorkspace::activateFileViewerSelectingURLs(const std::vector<FileURL>& urls) {
    if (!reveals_->begin()) {
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const FileURL& url : urls) {
        paths.push_back(url.path());
    }
    try {
        std::thread([paths = std::move(paths), reveals = reveals_] {
            revealInFileViewer(paths, sessionBusAddress());
            reveals->end();
        }).detach();
    } catch (const std::system_error&) {
        // The reveal reports nothing to anyone, so a reveal that cannot start is simply dropped.
        reveals_->end();
    }
}

} // namespace kestrova::platform::linux

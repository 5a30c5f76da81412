// What the tests of opening the application share: an open that waits for its completion, the
// files a layout is made of, and what a started program's process looks like from outside.
#pragma once

#include "platform/linux/workspace/DesktopWorkspace.h"


#include "DesktopTestFiles.h"
#include "FakeActivatableApplication.h"
#include "FakeFileManager.h"
#include "RecordingProgram.h"
#include "platform/linux/workspace/DesktopOpenFailure.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace kestrova::platform::linux::desktopopentest {

using namespace kestrova::desktoptest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the completion was given, plus the thread it ran on and whether openApplication had
// returned by then.
struct OpenResult {
    std::optional<RunningApplication> application;
    std::optional<Error> error;
    std::thread::id thread;
    bool callerHadReturned = false;
};

// Opens the application and waits for the completion; nothing when it never came. The completion
// also notes whether openApplication had already returned to its caller.
inline std::optional<OpenResult> openAndWait(Workspace& workspace, const FileURL& url) {
    std::promise<void> returned;
    std::shared_future<void> hasReturned = returned.get_future().share();
    // Shared with the completion, so one that arrives after the wait below has given up still
    // finds a promise to fulfil.
    auto result = std::make_shared<std::promise<OpenResult>>();
    std::future<OpenResult> arrived = result->get_future();
    workspace.openApplication(url, OpenConfiguration{},
                              [hasReturned, result](std::optional<RunningApplication> application, std::optional<Error> error) {
                                  // If the completion ran inside openApplication, the promise
                                  // could not be set until it finished. The bound turns that
                                  // deadlock into false after 20 seconds.
                                  const bool callerHadReturned = hasReturned.wait_for(20s) == std::future_status::ready;
                                  result->set_value(
                                      OpenResult{application, std::move(error), std::this_thread::get_id(), callerHadReturned});
                              });
    returned.set_value();
    // This wait starts after the call has returned and is longer than the 20 seconds above.
    if (arrived.wait_for(30s) != std::future_status::ready) {
        return std::nullopt;
    }
    return arrived.get();
}

// The name is inserted as it is, so a caller must escape characters that XML reserves.
inline std::string infoPlist(std::string_view executable) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "  <key>CFBundleIdentifier</key>\n  <string>org.kestrova.app</string>\n"
           "  <key>CFBundleExecutable</key>\n  <string>" + std::string(executable) + "</string>\n"
           "</dict>\n</plist>\n";
}

// The extra text lands behind Exec in the same group, so it must consist of whole lines, each with
// its own newline, as in "Terminal=true\n".
inline std::string desktopEntry(std::string_view exec, std::string_view extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Kestrova\nExec=" + std::string(exec) + "\n" + std::string(extra);
}

class DesktopWorkspaceOpenTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the programs are killed while their
    // directory still exists. SIGKILL cannot be caught or ignored by them.
    ~DesktopWorkspaceOpenTest() override {
        for (const pid_t program : programsToStop) {
            ::kill(program, SIGKILL);
        }
    }

    const fs::path& root() const { return directory.path(); }
    // Only names the path; the file appears when a recording program writes it.
    fs::path record() const { return root() / "record"; }

    TemporaryDirectory directory;
    DesktopWorkspace workspace;
    std::vector<pid_t> programsToStop;
};

struct ProcessStatus {
    char state = '?';
    pid_t parent = 0;
    pid_t session = 0;
};

inline std::optional<ProcessStatus> processStatus(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or a closing one, so the
    // fields are counted from the last one. In "7 (a) b) S 1 7 7" the rest is " S 1 7 7".
    const auto nameEnd = stat.rfind(')');
    // Text without a parenthesis yields nothing, which callers take to mean that the process is
    // gone.
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    ProcessStatus status;
    pid_t group = 0;
    // The process group lies between parent and session and is read only to step over it.
    fields >> status.state >> status.parent >> group >> status.session;
    return status;
}

inline std::vector<std::string> openDescriptors(pid_t pid) {
    std::vector<std::string> names;
    // Throws if the process has already ended, so callers need one that is still running.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. The names sort as text, which puts "10" before "2".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kestrova::platform::linux::desktopopentest

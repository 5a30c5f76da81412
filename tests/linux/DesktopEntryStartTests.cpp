// Opening what a desktop entry names, judged by what the program does at start, as the desktop starts it.
#include "DesktopWorkspaceOpenFixture.h"

namespace kestrova::platform::linux {
namespace {

using namespace kestrova::desktoptest;
using namespace kestrova::platform::linux::desktopopentest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The file a descriptor of a process points at.
std::string descriptorTarget(pid_t pid, int fd) {
    // With an error code read_symlink returns an empty path instead of throwing, so a process that
    // has already ended shows up as a failed comparison and not as an aborted test.
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error).string();
}

// Runs each shell body in both forms, an AppDir and a desktop entry whose Exec names the same
// AppRun, and expects the same verdict from both. An exit with 0 counts as a success, a nonzero
// exit or a signal during the start as a failure whose text gives the status or signal name.
TEST_F(DesktopWorkspaceOpenTest, OpenIsJudgedByWhatTheProgramDoesAtStart) {
    struct Case {
        const char* name;
        std::string body;
        // Empty when the open must succeed.
        std::string description;
    };
    const Case cases[] = {
        {"exits 3 at once", "exit 3", "该应用启动后立即退出（退出状态 3）。"},
        {"exits 1 after a moment", "sleep 0.1; exit 1", "该应用启动后立即退出（退出状态 1）。"},
        {"crashes", "kill -SEGV $$", "该应用启动后立即退出（被信号 SIGSEGV 终止）。"},
        {"hands over to a running copy and exits 0", "exit 0", ""},
        {"keeps running", "exec sleep 60", ""},
    };
    enum class Form { appDir, entry };
    for (const Form form : {Form::appDir, Form::entry}) {
        for (const Case& testCase : cases) {
            SCOPED_TRACE(std::string(form == Form::appDir ? "AppDir: " : "desktop entry: ") + testCase.name);
            // Each case gets its own directory, so no program left running by an earlier case
            // shares its path.
            TemporaryDirectory caseDirectory;
            const fs::path program = caseDirectory.path() / "Kestrova.AppDir" / "AppRun";
            // The noise on both output streams comes before the body, so even the programs that
            // fail have written something first. The mode must include the execute bit for the
            // script to start.
            writeFile(program, "#!/bin/sh\necho noise; echo noise >&2\n" + testCase.body + "\n", 0755);
            fs::path open = program.parent_path();
            if (form == Form::entry) {
                open = caseDirectory.path() / "kestrova.desktop";
                writeFile(open, desktopEntry(program.string()));
            }
            // The error text quotes the file name of what was opened: Kestrova.AppDir in one form,
            // kestrova.desktop in the other.
            const std::string name = open.filename().string();

            const auto before = std::chrono::steady_clock::now();
            const auto result = openAndWait(workspace, FileURL::fileURLWithPath(open.string(), PathKind::directory));
            const auto took = std::chrono::steady_clock::now() - before;
            ASSERT_TRUE(result) << "no completion";
            // Noted before the first assertion that could leave the test, so the fixture still
            // kills the program when a check fails.
            if (result->application) {
                programsToStop.push_back(result->application->processIdentifier);
            }
            if (testCase.description.empty()) {
                ASSERT_FALSE(result->error) << result->error->localizedDescription;
                ASSERT_TRUE(result->application);
            } else {
                EXPECT_FALSE(result->application);
                ASSERT_TRUE(result->error);
                EXPECT_EQ(result->error->localizedDescription, "无法打开应用“" + name + "”：" + testCase.description);
            }
            // A program that keeps running must not hold the open beyond the grace (it sleeps a minute).
            EXPECT_LT(took, DesktopWorkspace::startupGrace + 5s) << "the open waited for the program";
            // Only the sleeping program still exists to be inspected. Its exec replaces the shell,
            // so the reported process is the sleep itself and killing it leaves no child behind.
            if (testCase.body.starts_with("exec sleep")) {
                // The lower bound holds only here: a program that exits with 0 may be reported as
                // soon as it ends, while one that keeps running can be judged only once the grace
                // is over.
                EXPECT_GE(took, DesktopWorkspace::startupGrace) << "success before the grace had passed";
                const pid_t pid = result->application->processIdentifier;
                EXPECT_EQ(descriptorTarget(pid, 1), "/dev/null");
                EXPECT_EQ(descriptorTarget(pid, 2), "/dev/null");
                // Any further number would be a descriptor that leaked from this process into the
                // program.
                EXPECT_EQ(openDescriptors(pid), (std::vector<std::string>{"0", "1", "2"}));
                // A session other than the test's own shows that the program was detached from the
                // one that opened it.
                EXPECT_NE(processStatus(pid)->session, ::getsid(0));
                // A desktop entry's program is this process's child until it ends: it must be reaped.
                ::kill(pid, SIGKILL);
                // A process that is still dying also passes this check, as its state is not yet Z.
                // The next check is the stricter one: the entry in /proc goes away only when the
                // process has been reaped.
                EXPECT_TRUE(waitUntil([&] { return !processStatus(pid) || processStatus(pid)->state != 'Z'; }))
                    << "the ended program stayed a zombie";
                EXPECT_TRUE(waitUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
            }
        }
    }
}

// Starts one recording program through entries that differ in a single extra line, then compares
// the arguments, directory, output and session it ran with.
TEST_F(DesktopWorkspaceOpenTest, DesktopEntriesStartAsTheDesktopStartsThem) {
    // A terminal of our own behind Debian's name: it records how it was asked and runs the command.
    const fs::path bin = root() / "bin";
    // Writes one argument per line, drops the first, which is the -e, and becomes the command that
    // follows. The program therefore keeps the process the terminal was started as.
    writeFile(bin / "x-terminal-emulator",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (root() / "terminal-args").string() + "'\nshift\nexec \"$@\"\n", 0755);
    // Kept to be put back at the end, since the environment belongs to the whole test process. The
    // test's bin directory goes in front, so its terminal is found before an installed one.
    const std::string savedPath = ::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    writeFile(root() / "kestrova-bin", recordingScript(record(), "exec sleep 60"), 0755);

    struct Case {
        const char* name;
        std::string extra;
        std::string description;
    };
    const Case cases[] = {
        {"Terminal=true runs in x-terminal-emulator", "Terminal=true\n", ""},
        {"TryExec missing", "TryExec=kestrova-no-such-program\n", "无法打开应用“kestrova.desktop”：找不到该应用。"},
        {"DBusActivatable without a session bus starts Exec", "DBusActivatable=true\n", ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A record left by the case before would satisfy the wait below at once, and an old
        // terminal-args would break the check that no terminal was used.
        fs::remove(record());
        fs::remove(root() / "terminal-args");
        // A path of each case's own: a running copy of another case's entry would be reused.
        const fs::path entry = root() / testCase.name / "kestrova.desktop";
        // %k stands for the path of the entry. That path contains the case name with its spaces,
        // so the comparison below also shows that it arrives as a single argument.
        writeFile(entry, desktopEntry("'" + (root() / "kestrova-bin").string() + "' --entry %k", testCase.extra));

        const auto result = openAndWait(workspace, FileURL::fileURLWithPath(entry.string(), PathKind::file));
        ASSERT_TRUE(result);
        if (result->application) {
            programsToStop.push_back(result->application->processIdentifier);
        }
        // The entry with the missing TryExec starts nothing, so there is no record to wait for.
        if (!testCase.description.empty()) {
            ASSERT_TRUE(result->error);
            EXPECT_EQ(result->error->localizedDescription, testCase.description);
            continue;
        }
        ASSERT_FALSE(result->error) << result->error->localizedDescription;
        const auto started = waitForRecord(record());
        ASSERT_TRUE(started);
        // The recorded list begins with the program's own path, followed by the two arguments from
        // Exec.
        EXPECT_EQ(started->arguments,
                  (std::vector<std::string>{(root() / "kestrova-bin").string(), "--entry", entry.string()}));
        EXPECT_EQ(started->workingDirectory, entry.parent_path().string());
        EXPECT_EQ(descriptorTarget(started->processIdentifier, 1), "/dev/null");
        EXPECT_NE(processStatus(started->processIdentifier)->session, ::getsid(0));
        // The terminal must have been given -e and then the command already split into arguments,
        // one per line in the file, not one joined command string.
        if (testCase.extra.starts_with("Terminal")) {
            EXPECT_EQ(readFile(root() / "terminal-args"),
                      "-e\n" + (root() / "kestrova-bin").string() + "\n--entry\n" + entry.string() + "\n");
        } else {
            EXPECT_FALSE(fs::exists(root() / "terminal-args"));
        }
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

// Opens one entry whose application is present on a private bus and one whose application is not.
// Neither may run Exec: the first is activated, the second reports a D-Bus failure.
TEST_F(DesktopWorkspaceOpenTest, DBusActivatableEntriesAreActivatedOnTheSessionBus) {
    // Exec would record a start: an activation must not run it.
    writeFile(root() / "kestrova-bin", recordingScript(record()), 0755);
    const std::string exec = "'" + (root() / "kestrova-bin").string() + "'";
    const PrivateSessionBus bus;
    struct Case {
        const char* name;
        const char* applicationId;
        bool running;
        std::string description;
    };
    const Case cases[] = {
        {"the application answers Activate", "org.kestrova.TestApp", true, ""},
        {"nothing provides the application on the bus", "org.kestrova.MissingApp", false,
         "无法打开应用“org.kestrova.MissingApp.desktop”：桌面未能通过 D-Bus 启动该应用。"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Lives for one pass of the loop, so the application of the first case has gone when the
        // second looks for its own.
        std::optional<FakeActivatableApplication> application;
        if (testCase.running) {
            application.emplace(bus.address(), testCase.applicationId);
        }
        // The entry's text carries no application id. The file name is where it stands, as in
        // org.kestrova.TestApp.desktop for the bus name org.kestrova.TestApp.
        const fs::path entry = root() / (std::string(testCase.applicationId) + ".desktop");
        writeFile(entry, desktopEntry(exec, "DBusActivatable=true\n"));

        const auto result = openAndWait(workspace, FileURL::fileURLWithPath(entry.string(), PathKind::file));
        ASSERT_TRUE(result);
        if (testCase.description.empty()) {
            ASSERT_FALSE(result->error) << result->error->localizedDescription;
            // Exactly one, so a repeated activation fails the test as much as a missing one.
            EXPECT_EQ(application->activations(), 1);
        } else {
            ASSERT_TRUE(result->error);
            EXPECT_EQ(result->error->localizedDescription, testCase.description);
        }
        // Checked after both cases: a failed activation must not fall back to Exec either.
        EXPECT_FALSE(fs::exists(record())) << "Exec ran instead of the activation";
    }
}

} // namespace
} // namespace kestrova::platform::linux

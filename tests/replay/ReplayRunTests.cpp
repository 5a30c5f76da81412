// Real-time runs of the replay against a real session directory, with the installer's side played
// by a thread of the test.
#include "replay/DisplayLine.h"
#include "replay/RunReplay.h"

#include "PresenterFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <thread>

namespace kestrova::replay {
namespace {

using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Splits at newlines, which getline drops. A newline at the very end starts no extra entry, so a
// run's output compares directly with a list of expected lines, while an empty line in the middle
// would stay as an empty entry and fail the comparison.
Lines splitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits for a file with a generous bound, as for any event of another party.
bool waitForFile(const fs::path& path) {
    // The steady clock keeps the bound at 20 s even if the system time is set during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Five milliseconds of real time are 0.1 s on the presenter's clock at twenty times speed
        // and 0.2 s at forty, so this pause stays shorter than one 0.25 s poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A reader of the path sees either no new file or all of it, because rename puts the finished
// bytes in place in one step. The temporary, such as `.app-ready.json.tmp`, lies in the same
// directory so that the rename stays within one file system. That directory must exist already,
// which is why the callers wait for presenter-ready first.
void writeAtomically(const fs::path& path, std::string_view bytes) {
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    writeFile(temporary, bytes);
    fs::rename(temporary, path);
}

// The time of the first line that shows `what`, or -1.
double timeOfLine(const Lines& lines, const std::string& what) {
    for (const auto& line : lines) {
        // The first space parts the time from the text, so `20.250 title "更新完成"` gives 20.25 for
        // that title. The number is read after the whole remainder has matched: a line such as
        // `stopped at 10.000` begins with a word, on which stod would throw.
        const auto space = line.find(' ');
        if (space != std::string::npos && line.substr(space + 1) == what) return std::stod(line.substr(0, space));
    }
    return -1;
}

// What a run prints up to its ready marker. Tests copy it and append what follows, so a change of
// the launch display is made here once. The versions in the footer are the ones that replay() and
// the program test pass as arguments.
const Lines launchLines = {
    "0.000 window shown",
    "0.000 title \"kestrova 正在更新\"",
    "0.000 detail \"正在准备安装，请稍候…\"",
    "0.000 footer \"完成后将自动重新打开  ·  1.2.0 → 1.3.0\"",
    "0.000 bar indeterminate",
    "0.000 buttons hidden",
    "0.150 marker presenter-ready",
};

class ReplayRun : public ::testing::Test {
protected:
    // Names the session directory without making it. Tests that need a file there before the start
    // create it themselves, and the test of bad arguments relies on it being absent.
    void SetUp() override { session = temporary.path() / "session"; }

    // Blocks until the run is over, so whatever the installer does meanwhile has to come from
    // another thread. The words are views: sessionPath is a named local for that reason, and
    // strings behind `extra` must live until the call returns.
    int replay(std::vector<std::string_view> extra) {
        const std::string sessionPath = session.string();
        std::vector<std::string_view> words{"KestrovaPresenterReplay", "--session-dir", sessionPath, "--app-path",
                                            "/opt/kestrova", "--source-version", "1.2.0", "--target-version", "1.3.0"};
        words.insert(words.end(), extra.begin(), extra.end());
        SteadyRealClock realClock;
        const auto started = std::chrono::steady_clock::now();
        const int status = runReplay(words, out, realClock);
        realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // `out` is not cleared between calls; a second replay in the same test would find the
        // lines of both runs here.
        lines = splitLines(out.str());
        return status;
    }

    TemporaryDirectory temporary;
    fs::path session;
    std::ostringstream out;
    Lines lines;
    double realSeconds = 0;
};

TEST_F(ReplayRun, SuccessWrittenAfterOneSecondAtTwentyTimesSpeed) {
    std::thread installer([&] {
        // If the marker never comes, the thread gives up after the 20 s bound, so the join below
        // still returns.
        if (!waitForFile(session / "presenter-ready")) return;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        writeAtomically(session / "app-ready.json", "{}");
    });
    // The stop time bounds a run that never sees the file to about six seconds of real time, and
    // lies below the 120 s at which the long-wait display would add lines that the expected list
    // does not have.
    const int status = replay({"--time-scale", "20", "--stop-after", "119"});
    // Joined before the first ASSERT: a fatal assertion returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    installer.join();
    ASSERT_EQ(status, 0) << out.str();

    // The poll tick that saw the file: one second of real time is twenty on the presenter's clock.
    const double seen = timeOfLine(lines, "title \"更新完成\"");
    // The file is written at least one real second after presenter-ready, so no earlier tick can
    // have seen it. There is no upper bound, since a busy machine may delay the writing thread.
    ASSERT_GE(seen, 20.0) << out.str();
    // Multiples of 0.25 are exact in binary, so the remainder can be compared with zero without a
    // tolerance.
    ASSERT_EQ(std::fmod(seen, 0.25), 0.0) << "the change happens on a poll tick";
    Lines expected = launchLines;
    expected.push_back("1.250 detail \"正在安装新版本，请稍候…\"");
    // On a slow machine the success may be seen after 45 s, and then the change of text at that
    // time belongs to the output too.
    if (seen > 45) expected.push_back("45.000 detail \"安装所需时间比预期稍长，请保持应用开启…\"");
    const std::string at = formatTime(seen);
    for (const std::string line : {"title \"更新完成\"", "detail \"正在打开 kestrova…\"", "footer \"已更新至 1.3.0\"",
                                   "bar determinate 100/100", "marker presenter-finished"}) {
        expected.push_back(at + " " + line);
    }
    // The success text stands for 0.55 s, and the first change of alpha shows one frame of 1/60 s
    // later. Seen at 20.25, the window starts fading at about 20.817 and is transparent at 21.0,
    // when the run exits.
    expected.push_back(formatTime(seen + 0.55 + 1.0 / 60.0) + " window fading");
    expected.push_back(formatTime(seen + 0.75) + " window transparent");
    expected.push_back(exitLine(0, seen + 0.75));
    EXPECT_EQ(lines, expected);

    // Paced, not run through: the presenter's 0.75 s from success to exit took real time too.
    EXPECT_GE(realSeconds, (seen + 0.75) / 20 - 0.05);
    // regex_match takes the whole content, so a marker with a newline or anything else after the
    // final Z fails.
    const std::regex timestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    EXPECT_TRUE(std::regex_match(readFile(session / "presenter-ready"), timestamp));
    EXPECT_TRUE(std::regex_match(readFile(session / "presenter-finished"), timestamp));
    EXPECT_TRUE(fs::exists(session / "app-ready.json")) << "the presenter deletes nothing";
}

TEST_F(ReplayRun, AnInstallerKilledDuringTheReplayLeavesTheFailureThreeSecondsLater) {
    // A real process as the installer, killed once the window is ready, as the program sees it.
    const pid_t installer = ::fork();
    if (installer == 0) {
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(installer, 0);
    // The kill and the waitpid happen even if presenter-ready never appears, so a failing run
    // leaves neither a sleeping child nor a zombie behind.
    std::thread killer([&] {
        if (waitForFile(session / "presenter-ready")) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(installer, SIGKILL);
        ::waitpid(installer, nullptr, 0);
    });
    // Kept in a named string because replay() receives a view of it.
    const std::string pid = std::to_string(installer);
    const int status = replay({"--time-scale", "10", "--stop-after", "30", "--installer-pid", pid});
    killer.join();
    EXPECT_EQ(status, 4);
    // 0.2 s of real time after presenter-ready is 2 s on the presenter's clock; the look every
    // 0.25 s and the 3 s follow.
    const double shown = timeOfLine(lines, "detail \"安装未能完成，请重新打开 kestrova 后重试。\"");
    ASSERT_GE(shown, 0.15 + 2.0 + 3.0) << out.str();
    // The upper bound leaves room for a slow machine and still lies below the stop at 30 s, so the
    // failure has to come from the lost installer and not from the end of the run.
    EXPECT_LT(shown, 25.0) << out.str();
    // Both times are parsed from printed text, so equal timestamps give equal doubles. Title,
    // detail and buttons must change in the same moment.
    EXPECT_EQ(timeOfLine(lines, "title \"更新未能完成\""), shown);
    EXPECT_EQ(timeOfLine(lines, "buttons shown"), shown);
}

TEST(ReplayVersion, NamesTheReplayAndExitsZero) {
    // `--version` is expected to end the process itself and to print on the process's standard
    // output, not on the stream passed in. It therefore runs in a child whose standard output is a
    // pipe.
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        std::ostringstream ignored;
        SteadyRealClock clock;
        // Should the call return, the child leaves with 3 and the check for exit status 0 fails,
        // instead of a second copy of the test program running on.
        runReplay({"KestrovaPresenterReplay", "--version"}, ignored, clock);
        ::_exit(3);
    }
    ::close(output[1]);
    std::string printed;
    char buffer[256];
    // Reading goes on until end of file, which comes once the child has ended, as the parent has
    // closed its own write end. Waiting for the child first could block both sides if the output
    // filled the pipe.
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(count));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::regex_match(printed, std::regex("KestrovaPresenterReplay \\d+\\.\\d+\\.\\d+\n"))) << printed;
}

TEST_F(ReplayRun, FailureKeepsPollingUntilTheStopTime) {
    std::thread installer([&] {
        if (!waitForFile(session / "presenter-ready")) return;
        writeAtomically(session / "install-failed.json", R"({"message": "磁盘空间不足"})");
    });
    // Ten seconds at forty times speed are a quarter of a second of real time, within which the
    // thread has to notice the marker and write its report.
    const int status = replay({"--time-scale", "40", "--stop-after", "10"});
    installer.join();
    EXPECT_EQ(status, 4);

    const double seen = timeOfLine(lines, "title \"更新未能完成\"");
    ASSERT_GT(seen, 0.15) << out.str();
    Lines expected = launchLines;
    // The time step at 1.25 s shows up if the failure is seen later than that. A failure seen on
    // an earlier tick, or on that very one, leaves no such line.
    if (seen > 1.25) expected.push_back("1.250 detail \"正在安装新版本，请稍候…\"");
    const std::string at = formatTime(seen);
    for (const std::string line : {"title \"更新未能完成\"", "detail \"磁盘空间不足\"",
                                   "footer \"你可以重新打开应用，已下载的更新不会影响现有数据\"",
                                   "bar determinate 0/100", "buttons shown", "attention informational"}) {
        expected.push_back(at + " " + line);
    }
    // Nothing is printed between the failure and the stop: polling on repeats neither the texts
    // nor the request for attention.
    expected.push_back("stopped at 10.000");
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(fs::exists(session / "presenter-finished"));
}

TEST_F(ReplayRun, ACancelThereAtTheStartEndsAtTheFirstTick) {
    fs::create_directories(session);
    writeFile(session / "cancel", "");
    EXPECT_EQ(replay({}), 0);
    Lines expected = launchLines;
    // The cancel file is there before the launch, yet the whole launch display and the marker at
    // 0.150 still come first, because files are looked at from the first poll tick at 0.25 s. No
    // fade lines precede this exit.
    expected.push_back("exit 0 at 0.250");
    EXPECT_EQ(lines, expected);
}

// The program itself, for what ends the process before any replay.
struct ProgramRun {
    // The exit status, or -1 if the process did not exit by itself, for example after a signal.
    int status;
    std::string standardOutput;
    std::string standardError;
};

// The line goes through a shell. The program and both output paths are put in single quotes and so
// must contain none, while `arguments` is inserted as it is and brings its own quoting. Both files
// are overwritten by the next call in the same directory.
ProgramRun runProgram(const fs::path& scratch, const std::string& arguments) {
    const fs::path outPath = scratch / "stdout";
    const fs::path errPath = scratch / "stderr";
    const std::string command = std::string("'") + KESTROVA_REPLAY_PROGRAM + "' " + arguments + " >'" +
                                outPath.string() + "' 2>'" + errPath.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(outPath), readFile(errPath)};
}

TEST_F(ReplayRun, TheProgramRejectsBadArgumentsAsThePresenterDoes) {
    const std::string sessionArgument = "--session-dir '" + session.string() + "'";
    // An app path of blanks counts as missing. The third case has a valid time scale, which does
    // not make up for the missing session directory.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Missing --session-dir or --app-path.\n"},
        {sessionArgument + " --app-path '  '", "Missing --session-dir or --app-path.\n"},
        {"--app-path /opt/kestrova --time-scale 20", "Missing --session-dir or --app-path.\n"},
        {sessionArgument + " --app-path /opt/kestrova --time-scale fast", "Invalid --time-scale value: fast\n"},
        {sessionArgument + " --app-path /opt/kestrova --stop-after 0", "Invalid --stop-after value: 0\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = runProgram(temporary.path(), arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.standardError, message) << arguments;
        EXPECT_EQ(run.standardOutput, "") << arguments;
    }
    EXPECT_FALSE(fs::exists(session)) << "bad arguments touch nothing";
}

TEST_F(ReplayRun, TheProgramPrintsOnStandardOutputAndExitsWithTheOutcome) {
    fs::create_directories(session);
    writeFile(session / "cancel", "");
    // At speed 5 the printed times are the same as in the run inside the test, since they are on
    // the presenter's clock.
    const auto run = runProgram(temporary.path(), "--session-dir '" + session.string() +
                                                      "' --app-path /opt/kestrova --source-version 1.2.0 "
                                                      "--target-version 1.3.0 --time-scale 5");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standardError, "");
    Lines expected = launchLines;
    expected.push_back("exit 0 at 0.250");
    EXPECT_EQ(splitLines(run.standardOutput), expected);
}

} // namespace
} // namespace kestrova::replay

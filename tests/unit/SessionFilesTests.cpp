/*
 * Checks what the presenter writes to and reads from its session directory, and the file functions
 * underneath. Markers go out through the delegate and are read back from disk, with links, old
 * files and blocked paths in the way. Failure reports are tested in two layers:
 * failureMessageFromReport gets text directly, and readFailureMessage gets real directory entries,
 * so a rejected file and rejected JSON both end in the same fallback text. The last tests call
 * FileManager itself and check the error number it hands back beside its result.
 */
#include "PresenterFixture.h"

#include "platform/FileManager.h"
#include "session/FailureMessage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
using SessionFiles = PresenterFixture;

// Expected wherever a report is missing, refused or holds no usable message.
constexpr std::string_view fallback = "安装未能完成，请重新打开 kestrova 后重试。";

TEST_F(SessionFiles, MarkerIsTheTwentyByteUtcTimestamp) {
    // The three quarters of a second are dropped, not rounded: 1797608184.75 gives 15:36:24 and
    // not 15:36:25.
    platform::headless::HeadlessApplication dated(nullptr, platform::Date{1'797'608'184.75});
    delegate = std::make_shared<app::PresenterAppDelegate>(argumentsWith(), dated);
    delegate->markPresenterReady();
    const std::string marker = readFile(sessionDirectory / "presenter-ready");
    EXPECT_EQ(marker, "2026-12-18T15:36:24Z");
    EXPECT_EQ(marker.size(), 20u);
}

TEST_F(SessionFiles, MarkerCreatesMissingDirectoriesAndReplacesAnOldMarker) {
    sessionDirectory = temporary.path() / "a" / "b" / "session";
    create();
    delegate->writeMarker("presenter-finished");
    EXPECT_EQ(readFile(sessionDirectory / "presenter-finished").size(), 20u);

    // The old text is longer than 20 bytes, so the comparison of the whole file would show a tail
    // left by writing over it in place.
    writeFile(sessionDirectory / "presenter-ready", "an older, longer marker from an earlier run\n");
    advance(1);
    delegate->markPresenterReady();
    EXPECT_EQ(readFile(sessionDirectory / "presenter-ready"), "1970-01-01T00:00:01Z");
    // Nothing but the markers is left behind: no temporary files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sessionDirectory)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"presenter-finished", "presenter-ready"}));
}

TEST_F(SessionFiles, MarkerIsSilentlyMissingWhenTheDirectoryCannotBeMade) {
    writeFile(sessionDirectory, "a regular file where the directory should be");
    create();
    delegate->markPresenterReady();
    // The file in the way must be left as it is, neither removed nor replaced by a directory.
    EXPECT_TRUE(fs::is_regular_file(sessionDirectory));

    // Here the obstacle is one level higher: the parent of the session directory is a regular
    // file.
    sessionDirectory = temporary.path() / "file" / "below";
    writeFile(temporary.path() / "file", "");
    create();
    delegate->markPresenterReady();
    EXPECT_FALSE(fs::exists(temporary.path() / "file" / "below"));
}

TEST_F(SessionFiles, MarkerReplacesALinkInsteadOfWritingThroughIt) {
    fs::create_directories(sessionDirectory);
    const fs::path victim = temporary.path() / "victim";
    writeFile(victim, "keep me");
    // Opening the marker's path for writing would follow this link and overwrite the victim.
    // Replacing the directory entry removes the link and leaves its target alone.
    fs::create_symlink(victim, sessionDirectory / "presenter-ready");
    create();
    delegate->markPresenterReady();
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(sessionDirectory / "presenter-ready"));
    EXPECT_EQ(readFile(sessionDirectory / "presenter-ready").size(), 20u);
}

TEST_F(SessionFiles, MarkerFollowsALinkedSessionDirectory) {
    const fs::path real = temporary.path() / "real";
    fs::create_directories(real);
    // A link in place of the directory is treated differently from a link in place of the marker:
    // it is followed, and the marker lands in the real directory.
    fs::create_symlink(real, sessionDirectory);
    create();
    delegate->markPresenterReady();
    EXPECT_EQ(readFile(real / "presenter-ready").size(), 20u);
}

TEST(FailureMessage, TakesAUsableStringMessageExactlyAsStored) {
    struct Case {
        const char* name;
        // An empty optional stands for a report that could not be read, which is distinct from an
        // empty file.
        std::optional<std::string> report;
        std::string_view expected;
    };
    // A message is either returned byte for byte or given up for the fallback; it is never trimmed
    // or repaired. The expected text with a NUL inside needs its length of 3 spelled out, or the
    // view would end at the NUL. The last row nests 100000 arrays in a member nobody needs, which
    // could exhaust the stack of a parser that calls itself for each level.
    const Case cases[] = {
        {"message kept with its outer white space", R"({"message": "  disk full\n"})", "  disk full\n"},
        {"other members ignored", R"({"code": 28, "message": "磁盘已满", "detail": {"a": [1]}})", "磁盘已满"},
        {"escapes decoded", R"({"message": "a\u00e9\t\"b\""})", "a\u00e9\t\"b\""},
        {"markup kept as text", R"({"message": "<b>x</b> &amp;"})", "<b>x</b> &amp;"},
        {"utf-8 byte order mark", "\xEF\xBB\xBF{\"message\": \"ok\"}", "ok"},
        {"blank message", R"({"message": " \n\t\u3000 "})", fallback},
        {"empty message", R"({"message": ""})", fallback},
        {"controls and invisible characters only", R"({"message": "\u0000 \u001b\u200b\ufeff"})", fallback},
        {"a control inside, kept for the label to show", R"({"message": "a\u0000b"})", std::string_view("a\0b", 3)},
        {"number", R"({"message": 42})", fallback},
        {"null", R"({"message": null})", fallback},
        {"array message", R"({"message": ["x"]})", fallback},
        {"no message", R"({"error": "x"})", fallback},
        {"empty object", "{}", fallback},
        {"top-level array", R"([{"message": "x"}])", fallback},
        {"bare string", R"("message")", fallback},
        {"empty file", "", fallback},
        {"not JSON", "disk full", fallback},
        {"truncated", R"({"message": "disk)", fallback},
        {"invalid UTF-8 in the message", "{\"message\": \"\xff\xfe\"}", fallback},
        {"unreadable", std::nullopt, fallback},
        {"deeply nested", "{\"message\": \"x\", \"d\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session::failureMessageFromReport(c.report), c.expected);
    }
}

TEST(FailureMessage, SurvivesWhatTheOtherMembersHoldButNotAReportThatIsNotJson) {
    struct Case {
        const char* name;
        std::string report;
        std::string_view expected;
    };
    // A double ends near 1.8e308, so an integer of 400 digits cannot be held as a number, though
    // it is valid JSON.
    const std::string hugeInteger(400, '9');
    // The rows separate valid JSON with values that are hard to represent, which must not cost the
    // message, from broken syntax, which must, even when it comes after a good message. The row
    // with bytes after the object gives its length, 16 for the object and 2 for the NUL and the x,
    // because a string built without it would stop at the NUL.
    const Case cases[] = {
        {"number beyond a double's range after it", R"({"message":"ok","n":1e999999})", "ok"},
        {"negative one before it, deeper down", R"({"a":[{"n":-1e400}],"message":"磁盘已满"})", "磁盘已满"},
        {"integer of 400 digits", R"({"code":)" + hugeInteger + R"(,"message":"ok"})", "ok"},
        {"lone surrogates in another string and a name", R"({"note":"\ud800x","\udfff":"\udc00","message":"ok"})", "ok"},
        {"a name escaped", R"({"m\u0065ssage":"ok"})", "ok"},
        {"a pair of surrogates kept", R"({"message":"\ud83d\ude00 ok"})", "\U0001F600 ok"},
        {"the last member of the name counts", R"({"message":"first","message":"last"})", "last"},
        {"the last one not a string", R"({"message":"first","message":1})", fallback},
        {"a lone surrogate in the message", R"({"message":"ok \ud800"})", fallback},
        {"the message a number beyond range", R"({"message":1e999999})", fallback},
        {"cut off after the big number", R"({"message":"ok","n":1e999999)", fallback},
        {"a number with a leading zero", R"({"message":"ok","n":01})", fallback},
        {"a number without digits", R"({"message":"ok","n":-})", fallback},
        {"a comma before the end", R"({"message":"ok",})", fallback},
        {"an unknown word", R"({"message":"ok","n":nan})", fallback},
        {"an unknown escape elsewhere", R"({"message":"ok","n":"\x41"})", fallback},
        {"invalid UTF-8 elsewhere", "{\"message\":\"ok\",\"n\":\"\xC0\xAF\"}", fallback},
        {"a raw line break in a string", "{\"message\":\"ok\",\"n\":\"a\nb\"}", fallback},
        {"bytes after the object", std::string("{\"message\":\"ok\"}\0x", 18), fallback},
        {"a second top-level value", R"({"message":"ok"} {})", fallback},
        {"a container left open", R"({"message":"ok","a":[1,{"b":2}})", fallback},
        {"brackets that do not match", R"({"message":"ok","a":[1}])", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session::failureMessageFromReport(c.report), c.expected);
    }
}

TEST_F(SessionFiles, FailureReportIsReadOnlyFromASmallRegularFile) {
    fs::create_directories(sessionDirectory);
    create();
    const fs::path report = sessionDirectory / "install-failed.json";
    EXPECT_EQ(delegate->readFailureMessage(), fallback) << "missing";

    writeFile(report, R"({"message": "网络中断"})");
    EXPECT_EQ(delegate->readFailureMessage(), "网络中断");

    // The same path takes each kind of entry in turn, so the previous one has to be removed before
    // the next is made.
    fs::remove(report);
    fs::create_directory(report);
    EXPECT_EQ(delegate->readFailureMessage(), fallback) << "directory";
    fs::remove(report);

    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
    EXPECT_EQ(delegate->readFailureMessage(), fallback) << "a FIFO with no writer must not block";
    fs::remove(report);

    // This device never reaches an end of file, so reading until the end would not finish.
    fs::create_symlink("/dev/zero", report);
    EXPECT_EQ(delegate->readFailureMessage(), fallback) << "a link to a device";
    fs::remove(report);

    // The padding alone is as long as the limit, so the JSON around it takes the file over. The
    // message itself is valid, so only the size can lead to the fallback.
    std::string large = R"({"message": "big", "padding": ")" + std::string(session::maximumFailureReportSize, 'x') + "\"}";
    writeFile(report, large);
    EXPECT_EQ(delegate->readFailureMessage(), fallback) << "over the size limit";
    large.resize(0);
    std::string justFits = R"({"message": "fits", "p": ")";
    // Subtracts the 26 bytes already there and the 2 that close the string and the object, so the
    // file is exactly as large as the limit, which is still accepted.
    justFits += std::string(session::maximumFailureReportSize - justFits.size() - 2, 'x') + "\"}";
    ASSERT_EQ(justFits.size(), session::maximumFailureReportSize);
    writeFile(report, justFits);
    EXPECT_EQ(delegate->readFailureMessage(), "fits");
    fs::remove(report);

    writeFile(temporary.path() / "elsewhere.json", R"({"message": "linked"})");
    fs::create_symlink(temporary.path() / "elsewhere.json", report);
    EXPECT_EQ(delegate->readFailureMessage(), "linked") << "a link to a regular file is read";
}

TEST(FileExistence, CountsDirectoriesAndLinksToSomethingButNotDanglingLinks) {
    TemporaryDirectory temporary;
    const fs::path dir = temporary.path() / "dir";
    const fs::path dangling = temporary.path() / "dangling";
    const fs::path toDir = temporary.path() / "to-dir";
    fs::create_directory(dir);
    // The target is never created, so the link itself exists but leads nowhere.
    fs::create_symlink(temporary.path() / "nothing", dangling);
    fs::create_symlink(dir, toDir);
    EXPECT_TRUE(platform::FileManager::fileExistsAtPath(dir.string()));
    EXPECT_TRUE(platform::FileManager::fileExistsAtPath(toDir.string()));
    EXPECT_FALSE(platform::FileManager::fileExistsAtPath(dangling.string()));
    EXPECT_FALSE(platform::FileManager::fileExistsAtPath((temporary.path() / "missing").string()));
}

TEST(FileExistence, TellsWhyAnEntryCouldNotBeLookedAtButNotThatNothingIsThere) {
    TemporaryDirectory temporary;
    const fs::path file = temporary.path() / "file";
    writeFile(file, "");
    fs::create_symlink(temporary.path() / "nothing", temporary.path() / "dangling");
    // A link to itself can never be resolved, which the system reports as ELOOP.
    fs::create_symlink(temporary.path() / "loop", temporary.path() / "loop");
    // Nothing at the path, or a dangling link, is an ordinary "no" with error 0. A path below a
    // regular file and a link loop are also "no", but with the system's reason.
    const struct {
        fs::path path;
        bool exists;
        int error;
    } cases[] = {
        {file, true, 0},
        {temporary.path() / "missing", false, 0},
        {temporary.path() / "dangling", false, 0},
        {file / "cancel", false, ENOTDIR},
        {temporary.path() / "loop", false, ELOOP},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path.string());
        // Starts at a value no row expects, so a result of 0 shows that the call set it.
        int error = -1;
        EXPECT_EQ(platform::FileManager::fileExistsAtPath(row.path.string(), error), row.exists);
        EXPECT_EQ(error, row.error);
    }
}

TEST(AtomicWrite, TakesTheModeGivenWhateverTheCreationMaskAndTellsWhyItFailed) {
    TemporaryDirectory temporary;
    const auto url = [&](const fs::path& path) { return platform::FileURL::fileURLWithPath(path.string(), platform::PathKind::file); };
    int error = -1;
    // Under this mask a plain creation with 0644 would end as 0600. The old mask is put back
    // before the first assertion, since a failed one returns at once and would leave the strict
    // mask to later tests.
    const mode_t mask = ::umask(077); // an installer's strict mask
    const bool written = platform::FileManager::writeAtomicallyWithMode(url(temporary.path() / "report"), "{}", 0644, &error);
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(error, 0);
    struct stat status {};
    ASSERT_EQ(::stat((temporary.path() / "report").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    writeFile(temporary.path() / "file", "");
    // The parent of the target is a regular file, so no file can be created there, temporary or
    // final.
    EXPECT_FALSE(platform::FileManager::writeAtomically(url(temporary.path() / "file" / "marker"), "x", &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(platform::FileManager::createDirectoryWithIntermediateDirectories(
        platform::FileURL::fileURLWithPath((temporary.path() / "file").string(), platform::PathKind::directory), &error));
    EXPECT_EQ(error, ENOTDIR) << "a file where the directory should be";
}

} // namespace
} // namespace kestrova::testing

/*
 * Checks the files written into a session directory and the reading of the markers that tell how a
 * run ended. Failure reports are passed to the presenter's own reader, so writer and reader are
 * tested as a pair and not against a fixed text. Files are then written to a temporary directory
 * and examined there for permissions, content, links and leftovers. Errors come back as values
 * holding a finished line for the user, and that line names the path.
 */
#include "kit/SessionFiles.h"

#include "TemporaryDirectory.h"
#include "session/FailureMessage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using platform::FileURL;
using platform::PathKind;
using testing::readFile;
using testing::TemporaryDirectory;

// Binary mode keeps the bytes as given. The stream is a temporary object, so the file is closed
// when the statement ends and can be read by the next one.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

FileURL url(const fs::path& path) { return FileURL::fileURLWithPath(path.string(), PathKind::directory); }

// lstat looks at the entry itself, so a symbolic link would show its own mode and not its
// target's. The mask 07777 removes the file type and keeps the permission, set-id and sticky bits.
unsigned permissionsOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// What the presenter would show for a report the kit wrote, read with the presenter's own reader.
std::string shownFor(std::string_view message) { return session::failureMessageFromReport(failureReport(message)); }

// Nothing may be trimmed or normalised on the way: leading spaces, a carriage return, control
// characters and trailing line ends all have to come back. The last message is 200,001 bytes long,
// half of it line breaks that need escaping in JSON.
TEST(KitFailureReport, ThePresenterReadsBackEveryMessageAsGiven) {
    const std::string messages[] = {
        "磁盘已满",
        "dpkg: error processing archive /tmp/kestrova_1.1.deb (--install):\n"
        " cannot copy extracted data for './usr/bin/kestrova' to '/usr/bin/kestrova.dpkg-new': No space left\r\n",
        R"(quotes " and backslashes \ and \n written out, </script> & <b>)",
        "  two leading spaces, a tab\tand a line end\n",
        "\x1b[31mred\x1b[0m and \x7f and \x01",
        std::string(100'000, 'x') + "\n" + std::string(100'000, '\n'),
    };
    for (const auto& message : messages) {
        EXPECT_EQ(shownFor(message), message) << message.substr(0, 40);
    }
}

TEST(KitFailureReport, BytesThatAreNotUtf8BecomeReplacementCharactersAndTheRestStays) {
    // GBK bytes of "磁盘已满", a lone continuation byte, a truncated sequence at the end.
    const std::string gbk = "\xb4\xc5\xc5\xcc\xd2\xd1\xc2\xfa";
    // The last two bytes begin a three-byte sequence that is cut off. How many replacement
    // characters appear is left open; the test asks for at least one and for the ASCII parts
    // around the bad bytes to survive.
    const std::string shown = shownFor("E042 " + gbk + " \x80 end \xe4\xb8");
    EXPECT_TRUE(shown.starts_with("E042 ")) << shown;
    EXPECT_NE(shown.find(" end "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;  // U+FFFD
    // Without the replacement the presenter would have nothing but its general text to show.
    EXPECT_EQ(session::failureMessageFromReport("{\"message\": \"E042 " + gbk + "\"}"), session::fallbackFailureMessage);
}

// Without a version the key is left out altogether, not written as null or as an empty string.
TEST(KitAppReady, HoldsTheVersionWhenGiven) {
    EXPECT_EQ(appReadyContent("1.3.0"), "{\"version\":\"1.3.0\"}\n");
    EXPECT_EQ(appReadyContent(std::nullopt), "{}\n");
}

// A creation mask of 077 would turn 0644 into 0600 and hide the file from a presenter running as
// another user, so 0644 has to be reached in spite of the mask. The mask belongs to the whole
// process and is therefore put back before anything is checked.
TEST(KitSessionFile, IsReadableByEveryoneWhateverTheCreationMask) {
    TemporaryDirectory temporary;
    const mode_t previous = ::umask(077);
    const auto error = writeSessionFile(url(temporary.path()), "install-failed.json", failureReport("x"));
    ::umask(previous);
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(permissionsOf(temporary.path() / "install-failed.json"), 0644u);
}

// The name to be written is already a link to a file outside the session directory. Writing
// through the link would change that file; instead the link itself has to give way to a regular
// file.
TEST(KitSessionFile, ReplacesWhatIsThereWithoutFollowingALinkAndLeavesNothingElse) {
    TemporaryDirectory temporary;
    const fs::path elsewhere = temporary.path() / "elsewhere";
    writeFile(elsewhere, "not to be touched");
    fs::create_directory(temporary.path() / "session");
    fs::create_symlink(elsewhere, temporary.path() / "session" / "cancel");
    EXPECT_EQ(writeSessionFile(url(temporary.path() / "session"), "cancel", "now"), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(temporary.path() / "session" / "cancel"));
    EXPECT_EQ(readFile(temporary.path() / "session" / "cancel"), "now");
    EXPECT_EQ(readFile(elsewhere), "not to be touched");
    // A count of one entry shows that no temporary file stays behind next to the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path() / "session"), fs::directory_iterator()), 1);
}

// The session directory is a precondition: a write into a missing one fails with the system's
// reason and does not create it.
TEST(KitSessionFile, AMissingDirectoryIsNotMadeAndTheLineNamesThePathAndTheReason) {
    TemporaryDirectory temporary;
    const auto error = writeSessionFile(url(temporary.path() / "gone"), "app-ready.json", "{}");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "kestrova-update-session: cannot write " + (temporary.path() / "gone" / "app-ready.json").string() +
                          ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(temporary.path() / "gone"));
}

// The markers pile up in one directory, as during a real run, and the outcome is read again after
// each step. The ready and cancel markers alone say nothing about the end, so the word stays
// "none". With both end markers present, finished wins over reopened.
TEST(KitOutcome, IsTheMarkerOfHowTheRunEnded) {
    TemporaryDirectory temporary;
    const FileURL session = url(temporary.path());
    const auto outcome = [&] {
        const auto read = readOutcome(session);
        return std::holds_alternative<RunOutcome>(read) ? outcomeWord(std::get<RunOutcome>(read)) : "error";
    };
    EXPECT_EQ(outcome(), "none");
    writeFile(temporary.path() / "presenter-ready", "2026-12-18T15:36:24Z");
    writeFile(temporary.path() / "cancel", "");
    EXPECT_EQ(outcome(), "none");
    writeFile(temporary.path() / "presenter-reopened", "2026-12-18T15:36:25Z");
    EXPECT_EQ(outcome(), "reopened");
    writeFile(temporary.path() / "presenter-finished", "2026-12-18T15:36:26Z");
    EXPECT_EQ(outcome(), "finished");
}

// Both a missing path and a regular file have to give an error line. Reporting "none" would look
// like a session that is still running.
TEST(KitOutcome, ADirectoryThatIsNotThereIsAnErrorNotNone) {
    TemporaryDirectory temporary;
    writeFile(temporary.path() / "file", "");
    for (const auto& path : {temporary.path() / "missing", temporary.path() / "file"}) {
        const auto read = readOutcome(url(path));
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << path;
        EXPECT_TRUE(std::get<std::string>(read).starts_with("kestrova-update-session: cannot read " + path.string()))
            << std::get<std::string>(read);
    }
}

} // namespace
} // namespace kestrova::kit

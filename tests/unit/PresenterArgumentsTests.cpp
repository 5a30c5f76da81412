/*
 * Pins down how the words of a command line become a `PresenterArguments` or no result at all, and
 * which command lines ask for the version. Most cases are table rows: the row's words go after a
 * program path, the outcome is compared, and a scoped trace names the row that fails. A result
 * needs a session path and an app path that are not blank after trimming, while the other options
 * fall back to empty or absent values. The last test sets up real files, because what is on disk
 * decides whether the app path becomes a file or a directory URL.
 */
#include "app/PresenterArguments.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::app {
namespace {

using platform::FileURL;
using platform::PathKind;

// Naming the kind makes the expected URL a directory even when nothing exists at the path.
FileURL directory(std::string_view path) { return FileURL::fileURLWithPath(path, PathKind::directory); }

struct ParseCase {
    const char* name;
    std::vector<std::string_view> words; // after the program's path
    // Empty when the whole command line must be refused, not just one option ignored.
    std::optional<PresenterArguments> expected;
};

// An option takes the next word as its value, whatever that word looks like, and a word that is
// neither option nor value is skipped. With `--verbose --session-dir /tmp/s --app-path
// /opt/k.app`, `--verbose` takes `--session-dir`, `/tmp/s` is a stray word and `--app-path` gets
// its path. No session path is left, so there is no result.
TEST(PresenterArgumentsParse, FollowsThePairingRule) {
    // What the two required options give by themselves: empty versions, no log directory and no
    // installer process. Rows whose optional value is blank or unusable expect exactly this too.
    const PresenterArguments minimal{directory("/tmp/s"), directory("/opt/k.app"), "", "", std::nullopt, std::nullopt};
    // Changes a copy of `minimal`, so a row states just the fields that differ and `minimal` stays
    // intact for the rows after it.
    const auto with = [&](auto change) {
        PresenterArguments arguments = minimal;
        change(arguments);
        return std::optional(arguments);
    };
    // Values are trimmed before they are judged, and Unicode spaces such as U+3000 count as blank.
    // A blank required path therefore refuses the command line, while a blank optional value is
    // treated as not given. Process numbers run from 1 to 2147483647: one more, 2147483648, leaves
    // the field empty instead of wrapping to a negative number.
    const std::vector<ParseCase> cases = {
        {"no arguments", {}, std::nullopt},
        {"option without a value", {"--session-dir"}, std::nullopt},
        {"required options only", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app"}, minimal},
        {"all options",
         {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--log-path", "/var/log/k", "--source-version", "1.2.0",
          "--target-version", "1.3.0"},
         with([](auto& a) {
             a.logDirectory = directory("/var/log/k");
             a.sourceVersion = "1.2.0";
             a.targetVersion = "1.3.0";
         })},
        {"session path with blanks and a line feed", {"--session-dir", "  /tmp/s\n", "--app-path", "/opt/k.app"}, minimal},
        {"ideographic and no-break spaces trimmed",
         {"--session-dir", "\u3000/tmp/s\u00a0", "--app-path", "/opt/k.app", "--target-version", "\u2028 1.3.0 \t"},
         with([](auto& a) { a.targetVersion = "1.3.0"; })},
        {"blank session path", {"--session-dir", " \t\n", "--app-path", "/opt/k.app"}, std::nullopt},
        {"blank app path", {"--session-dir", "/tmp/s", "--app-path", "\u3000"}, std::nullopt},
        {"missing app path", {"--session-dir", "/tmp/s"}, std::nullopt},
        {"session option takes the next option word as its value",
         {"--session-dir", "--app-path", "/opt/k.app"}, std::nullopt},
        {"unknown option without value swallows --session-dir",
         {"--verbose", "--session-dir", "/tmp/s", "--app-path", "/opt/k.app"}, std::nullopt},
        {"repeated option keeps the last value",
         {"--session-dir", "/tmp/first", "--app-path", "/opt/k.app", "--session-dir", "/tmp/s"}, minimal},
        {"trailing log path without value is dropped", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--log-path"},
         minimal},
        {"blank log path", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--log-path", "  "}, minimal},
        {"joined form is not recognised", {"--session-dir=/tmp/s", "--app-path", "/opt/k.app"}, std::nullopt},
        {"stray value and single-hyphen word are skipped",
         {"stray", "-v", "--session-dir", "/tmp/s", "--app-path", "/opt/k.app"}, minimal},
        {"capitalised option is unknown", {"--Session-Dir", "/tmp/s", "--app-path", "/opt/k.app"}, std::nullopt},
        {"installer pid", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", " 4242\n"},
         with([](auto& a) { a.installerProcessIdentifier = 4242; })},
        {"largest installer pid", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "2147483647"},
         with([](auto& a) { a.installerProcessIdentifier = 2147483647; })},
        // A value that names no process counts as not given, as a blank optional value does.
        {"installer pid 0 (a process group to kill)", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "0"}, minimal},
        {"negative installer pid", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "-1"}, minimal},
        {"signed installer pid", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "+12"}, minimal},
        {"installer pid with letters", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "12abc"}, minimal},
        {"installer pid in hexadecimal", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "0x10"}, minimal},
        {"installer pid beyond int", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", "2147483648"}, minimal},
        {"blank installer pid", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--installer-pid", " "}, minimal},
        {"inner white space stays", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--source-version", " 1.2 beta "},
         with([](auto& a) { a.sourceVersion = "1.2 beta"; })},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Parsing skips the first word, so each row needs something in the program's place.
        std::vector<std::string_view> arguments{"/usr/bin/presenter"};
        arguments.insert(arguments.end(), testCase.words.begin(), testCase.words.end());
        // Both sides are optionals, so this one comparison covers refusals as well as field
        // values.
        EXPECT_EQ(PresenterArguments::parse(arguments), testCase.expected);
    }
}

// The same pairing decides here. In `--log-path --version` the second word is a value and asks for
// nothing, whereas after `stray`, which takes no value, `--version` stands as an option and does
// ask. It needs no value of its own, so it also counts as the last word.
TEST(PresenterArgumentsVersion, IsAskedForWhereAnOptionWordStands) {
    const struct {
        const char* name;
        std::vector<std::string_view> words;
        bool asks;
    } cases[] = {
        {"alone", {"--version"}, true},
        {"with the options", {"--session-dir", "/tmp/s", "--app-path", "/opt/k.app", "--version"}, true},
        {"first, before other options", {"--version", "--session-dir", "/tmp/s"}, true},
        {"after a stray word", {"stray", "--version"}, true},
        {"as a value", {"--log-path", "--version", "--session-dir", "/tmp/s", "--app-path", "/opt/k.app"}, false},
        {"as the program's path only", {}, false},
        {"capitalised", {"--Version"}, false},
        {"joined with a value", {"--version=1"}, false},
        {"single hyphen", {"-version"}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The program's own path reads `--version` in every row, so a search that began at the
        // first word would turn the rows expecting false into true.
        std::vector<std::string_view> arguments{"--version"};
        arguments.insert(arguments.end(), row.words.begin(), row.words.end());
        EXPECT_EQ(PresenterArguments::asksForVersion(arguments), row.asks);
    }
}

// `--session-dir` stands in the program's place and is skipped, which makes `/tmp/s` a stray word.
// `--app-path` still gets its value, but without a session path there is no result.
TEST(PresenterArgumentsParse, NeverExaminesTheProgramPath) {
    EXPECT_EQ(PresenterArguments::parse({"--session-dir", "/tmp/s", "--app-path", "/opt/k.app"}), std::nullopt);
}

TEST(PresenterArgumentsParse, PathsBecomeDirectoryURLsWithoutExistenceChecks) {
    const auto parsed = PresenterArguments::parse(
        {"p", "--session-dir", "/does/not/exist", "--app-path", "relative/k.app", "--log-path", "/no/logs"});
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->sessionDirectory.hasDirectoryPath());
    EXPECT_EQ(parsed->sessionDirectory.path(), "/does/not/exist");
    // The relative path must come out absolute. The two ends are checked and the base between them
    // is left open, so the test does not depend on where it runs.
    EXPECT_TRUE(parsed->appURL.path().starts_with("/"));
    EXPECT_TRUE(parsed->appURL.path().ends_with("/relative/k.app"));
    ASSERT_TRUE(parsed->logDirectory);
    EXPECT_EQ(parsed->logDirectory->path(), "/no/logs");
}

// An existing file gives a file URL and an existing directory a directory URL, with links judged
// by what they point to. Where nothing exists yet, the path counts as a directory.
TEST(PresenterArgumentsParse, TheAppPathBecomesAFileOrADirectoryURLAsItIsOnDisk) {
    namespace fs = std::filesystem;
    // Inside `kestrova::app`, `testing` finds `kestrova::testing` before Google Test's global
    // namespace.
    testing::TemporaryDirectory temporary;
    const fs::path root = temporary.path();
    fs::create_directories(root / "kestrova.app" / "Contents" / "MacOS");
    fs::create_directories(root / "kestrova.AppDir");
    // The unnamed stream closes at the end of the statement, so the file is complete before any
    // parsing.
    std::ofstream(root / "kestrova") << "#!/bin/sh\n";
    std::ofstream(root / "kestrova.desktop") << "[Desktop Entry]\n";
    fs::create_symlink(root / "kestrova", root / "link-to-program");
    fs::create_symlink(root / "kestrova.app", root / "link-to-bundle");
    struct Case {
        const char* name;
        fs::path path;
        bool directory;
    };
    // On POSIX systems a regular file cannot be looked up with a slash after its name. The row for
    // `kestrova/` therefore expects a file URL only because the slash is dropped before the disk
    // is asked; otherwise it would pass for a missing path and become a directory.
    const Case cases[] = {
        {"a bundle", root / "kestrova.app", true},
        {"a bundle written with a slash", root / "kestrova.app/", true},
        {"an AppDir", root / "kestrova.AppDir", true},
        {"a program", root / "kestrova", false},
        {"a program written with a slash, as it is started", root / "kestrova/", false},
        {"a desktop entry", root / "kestrova.desktop", false},
        {"a link to a program", root / "link-to-program", false},
        {"a link to a bundle", root / "link-to-bundle", true},
        {"nothing there yet: the bundle it names", root / "missing.app", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = row.path.string();
        const auto parsed = PresenterArguments::parse({"p", "--session-dir", "/tmp/s", "--app-path", path});
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->appURL.hasDirectoryPath(), row.directory);
        // Links keep their own path here: the target decides the kind of URL but does not replace
        // the name.
        EXPECT_EQ(parsed->appURL.path(), platform::withoutTrailingSlashes(path));
    }
}

} // namespace
} // namespace kestrova::app

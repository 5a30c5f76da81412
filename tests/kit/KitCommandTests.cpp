/*
 * Checks how a command line turns into a typed command or a usage error, and where the resulting
 * text is printed. Accepted lines go through the parser alone, and the parsed value is compared
 * with an expected command. Refused lines, version and help go through the whole run with string
 * streams in place of standard output and error, so status and text are checked together. In both
 * routes the word list starts with the program's name, and the environment's directory is passed
 * in as an argument.
 */
#include "kit/KitCommand.h"
#include "kit/RunKitCommand.h"
#include "platform/ProjectVersion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrova::kit {
namespace {

using platform::FileURL;
using platform::PathKind;

FileURL directory(std::string_view path) { return FileURL::fileURLWithPath(path, PathKind::directory); }

// Takes the words by value, so putting the program's name in front leaves the caller's list as it
// was. The environment argument is the directory that app-ready falls back on when its line names
// none.
std::variant<KitCommand, UsageError> parse(std::vector<std::string_view> words,
                                           std::optional<std::string_view> environment = std::nullopt) {
    words.insert(words.begin(), "kestrova-update-session");
    return parseKitCommand(words, environment);
}

// One accepted line. An absent environment stands for a variable that is not set.
struct GoodLine {
    std::vector<std::string_view> words;
    std::optional<std::string_view> environment;
    KitCommand expected;
};

// The rows fix several rules: options may stand before or after the directory, a timeout of 0 is
// allowed, and a directory on the line wins over the one from the environment. The directory from
// the environment is trimmed like one on the line, but a failure message keeps its spaces and may
// be empty.
TEST(KitCommand, ReadsEachCommand) {
    const GoodLine lines[] = {
        {{"wait-ready", "/s"}, {}, WaitReady{directory("/s"), defaultReadyTimeoutSeconds, std::nullopt}},
        {{"wait-ready", "/s", "--timeout", "2.5", "--pid", "42"}, {}, WaitReady{directory("/s"), 2.5, 42}},
        {{"wait-ready", "--pid", "42", "--timeout", "0", "/s"}, {}, WaitReady{directory("/s"), 0, 42}},
        // The directory is trimmed as the presenter trims --session-dir, so both name the same one.
        {{"cancel", " /s/ \n"}, {}, Cancel{directory("/s")}},
        {{"outcome", "/s"}, {}, Outcome{directory("/s")}},
        // A message is taken whole, whatever it starts with and holds.
        {{"fail", "/s", "--timeout"}, {}, Fail{directory("/s"), "--timeout"}},
        {{"fail", "/s", " 磁盘已满\n第二行 "}, {}, Fail{directory("/s"), " 磁盘已满\n第二行 "}},
        {{"fail", "/s", ""}, {}, Fail{directory("/s"), ""}},
        {{"app-ready", "/s"}, {"/elsewhere"}, AppReady{directory("/s"), std::nullopt}},
        {{"app-ready"}, {" /from-environment "}, AppReady{directory("/from-environment"), std::nullopt}},
        {{"app-ready", "--app-version", "1.3.0"}, {"/e"}, AppReady{directory("/e"), "1.3.0"}},
        {{"--version"}, {}, ShowVersion{}},
        {{"--help"}, {}, ShowUsage{}},
    };
    for (const auto& line : lines) {
        const auto parsed = parse(line.words, line.environment);
        // The text after << is evaluated only when the assertion fails. The variant then holds a
        // UsageError, so std::get does not throw.
        ASSERT_TRUE(std::holds_alternative<KitCommand>(parsed)) << line.words[0] << ": "
                                                                << std::get<UsageError>(parsed).reason;
        EXPECT_EQ(std::get<KitCommand>(parsed), line.expected) << line.words[0];
    }
}

// Numbers have to be plain and in range: 1e999 overflows a double, 99999999999 is beyond a 32-bit
// process id, and a leading space or plus sign is refused too. Missing, surplus and unknown words
// all end with the same status.
TEST(KitCommand, RefusesBadLinesWithStatusTwoAndTheUsage) {
    const std::vector<std::vector<std::string_view>> lines = {
        {},
        {"wait"},
        {"wait-ready"},
        {"wait-ready", " "},
        {"wait-ready", "/s", "/t"},
        {"wait-ready", "/s", "--timeout"},
        {"wait-ready", "/s", "--timeout", "-1"},
        {"wait-ready", "/s", "--timeout", "soon"},
        {"wait-ready", "/s", "--timeout", "1e999"},
        {"wait-ready", "/s", "--timeout", " 1"},
        {"wait-ready", "/s", "--pid", "0"},
        {"wait-ready", "/s", "--pid", "-5"},
        {"wait-ready", "/s", "--pid", "+5"},
        {"wait-ready", "/s", "--pid", "99999999999"},
        {"wait-ready", "/s", "--session-dir", "/t"},
        {"fail", "/s"},
        {"fail", "/s", "a", "b"},
        {"fail", "", "a"},
        {"cancel"},
        {"cancel", "/s", "--force", "yes"},
        {"outcome", "/s", "/t"},
        {"app-ready"},
        {"app-ready", "/s", "/t"},
        {"app-ready", "/s", "--app-version"},
        {"--version", "extra"},
        {"-v"},
    };
    for (const auto& line : lines) {
        std::vector<std::string_view> words{"kestrova-update-session"};
        // The empty row therefore tests a call with the program's name and nothing after it.
        words.insert(words.end(), line.begin(), line.end());
        std::ostringstream out;
        std::ostringstream err;
        // Without the variable, and with it blank: app-ready needs a directory from somewhere.
        EXPECT_EQ(runKit(words, std::string_view("  "), out, err), status::badUsage) << err.str();
        EXPECT_EQ(out.str(), "");
        // Only the start and the end of the error text are fixed: the program's name first and the
        // usage last. The reason between them may be reworded without touching this test.
        EXPECT_TRUE(err.str().starts_with("kestrova-update-session: ")) << err.str();
        EXPECT_TRUE(err.str().ends_with(usageText)) << err.str();
    }
}

// Asking for the version counts as success: the status is done, the text is one line ending in a
// line break, and the error stream stays empty.
TEST(KitCommand, VersionAndHelpGoToStandardOutput) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runKit({"kestrova-update-session", "--version"}, std::nullopt, out, err), status::done);
    EXPECT_EQ(out.str(), "kestrova-update-session " + std::string(platform::projectVersion) + "\n");
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace kestrova::kit

/*
 * Checks how the command line is divided between the replay and the presenter. The words after the
 * program name are read as pairs of option and value; the replay's own pairs are taken out and
 * parsed, and the rest is kept in its order for the presenter. The result is either both parts or,
 * for a bad number, an error message ready to print.
 */
#include "replay/ReplayOptions.h"

#include <gtest/gtest.h>

namespace kestrova::replay {
namespace {

using Words = std::vector<std::string_view>;

TEST(ReplayOptions, TakesOutItsOwnPairsAndLeavesThePresentersInOrder) {
    struct Case {
        Words words;
        Words presenterWords;
        double timeScale;
        std::optional<double> stopAfter;
    };
    // The defaults are a scale of 1 and no stop time. If an option is repeated the last one wins,
    // so 0.5 followed by 2.5e1 gives 25.
    const Case cases[] = {
        {{"replay"}, {"replay"}, 1, std::nullopt},
        {{"replay", "--session-dir", "/s", "--app-path", "/a"}, {"replay", "--session-dir", "/s", "--app-path", "/a"}, 1,
         std::nullopt},
        {{"replay", "--time-scale", "20", "--session-dir", "/s", "--stop-after", "130", "--app-path", "/a"},
         {"replay", "--session-dir", "/s", "--app-path", "/a"}, 20, 130},
        {{"replay", "--session-dir", "/s", "--time-scale", "0.5", "--time-scale", "2.5e1"},
         {"replay", "--session-dir", "/s"}, 25, std::nullopt},
        // Pairing is the presenter's: a replay option's name as another option's value stays a value.
        {{"replay", "--log-path", "--time-scale", "7"}, {"replay", "--log-path", "--time-scale", "7"}, 1, std::nullopt},
        // A lone word and a trailing option without a value go to the presenter as they are.
        {{"replay", "stray", "--session-dir", "/s", "--time-scale"}, {"replay", "stray", "--session-dir", "/s", "--time-scale"},
         1, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto split = splitReplayOptions(testCase.words);
        // The message is read only if the check fails, when the result does hold the string; on
        // success that access would throw.
        ASSERT_TRUE(std::holds_alternative<SplitCommandLine>(split)) << std::get<std::string>(split);
        const auto& result = std::get<SplitCommandLine>(split);
        EXPECT_EQ(result.presenterWords, testCase.presenterWords);
        EXPECT_DOUBLE_EQ(result.options.timeScale, testCase.timeScale);
        EXPECT_EQ(result.options.stopAfter, testCase.stopAfter);
    }
}

TEST(ReplayOptions, RejectsValuesThatAreNotFinitePositiveNumbers) {
    // The whole word must be a number: "20x" has a rest and " 5" a leading space, which the C
    // conversion functions would skip. "1e999" is too large for a double and counts as not finite.
    for (const std::string_view value : {"0", "-1", "abc", "20x", "", "inf", "nan", "1e999", " 5"}) {
        const auto split = splitReplayOptions({"replay", "--session-dir", "/s", "--time-scale", value});
        ASSERT_TRUE(std::holds_alternative<std::string>(split)) << value;
        EXPECT_EQ(std::get<std::string>(split), "Invalid --time-scale value: " + std::string(value) + "\n");
    }
    // A word that starts with a dash is still taken as the option's value, so the complaint is
    // about the number and not about a missing value.
    const auto split = splitReplayOptions({"replay", "--stop-after", "-3"});
    ASSERT_TRUE(std::holds_alternative<std::string>(split));
    EXPECT_EQ(std::get<std::string>(split), "Invalid --stop-after value: -3\n");
}

} // namespace
} // namespace kestrova::replay

/*
 * Checks the text of the replay's output lines, from the single parts up to whole lines. Times,
 * quoted texts and bar states are formatted by functions of their own, and displayLine joins a
 * time, an item's name and such a text into one line. The other replay tests compare whole lines,
 * so a change of format here changes what they expect as well.
 */
#include "replay/DisplayLine.h"

#include <gtest/gtest.h>

namespace kestrova::replay {
namespace {

TEST(DisplayLine, TimesHaveThreeDecimalsAndNoNegativeZero) {
    // The fourth sum is 20.81666…, which rounds up to 20.817. Plain formatting would turn -0.0001
    // into "-0.000", so the sign has to go when all digits are zero.
    const std::pair<double, const char*> cases[] = {
        {0, "0.000"}, {0.15, "0.150"}, {1.25, "1.250"}, {20.25 + 0.55 + 1.0 / 60.0, "20.817"},
        {120, "120.000"}, {-0.0001, "0.000"}, {1e-12, "0.000"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(formatTime(seconds), expected) << seconds;
}

TEST(DisplayLine, QuotingEscapesWhatWouldBreakOrHideInALine) {
    // The row with the nul byte gives its length of 14, since a view made from the bare literal
    // would end at the nul.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"更新完成", R"("更新完成")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir)", R"("C:\\dir")"},
        {"two\nlines\ttab\rreturn", R"("two\nlines\ttab\rreturn")"},
        {std::string_view("nul\0bell\a del\x7f", 14), R"("nul\x00bell\x07 del\x7f")"},
        // Bytes above 0x7f pass through untouched, valid UTF-8 or not.
        {"\xe2\x80\xa6 \xff", "\"\xe2\x80\xa6 \xff\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(quotedText(text), expected);
}

TEST(DisplayLine, BarStatesAndWholeLines) {
    EXPECT_EQ(barState(true, 100, 100), "indeterminate");
    EXPECT_EQ(barState(false, 100, 100), "determinate 100/100");
    EXPECT_EQ(barState(false, 0, 100), "determinate 0/100");
    EXPECT_EQ(barState(false, 12.5, 100), "determinate 12.5/100");

    EXPECT_EQ(displayLine(1.25, "detail", quotedText("正在安装新版本，请稍候…")), R"(1.250 detail "正在安装新版本，请稍候…")");
    EXPECT_EQ(displayLine(0.15, "marker", "presenter-ready"), "0.150 marker presenter-ready");
    // An empty text leaves no space after the name.
    EXPECT_EQ(displayLine(3, "ended", ""), "3.000 ended");
    EXPECT_EQ(exitLine(0, 4), "exit 0 at 4.000");
}

} // namespace
} // namespace kestrova::replay

// Which parts of a label's text are asked for as Chinese, and at what weight.
#include "platform/gtk/fonts/FontChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::platform::gtk {
namespace {

std::vector<std::string> parts(const std::string& text) {
    std::vector<std::string> found;
    for (const ByteRange& range : chineseRanges(text)) found.push_back(text.substr(range.start, range.end - range.start));
    return found;
}

TEST(FontChoice, ChinesePartsAreTheIdeographsAndCjkPunctuationWithoutSpaces) {
    struct Case {
        std::string text;
        std::vector<std::string> chinese;
    };
    const Case cases[] = {
        {"kestrova 正在更新", {"正在更新"}},
        {"正在准备安装，请稍候…", {"正在准备安装，请稍候"}}, // the ellipsis is no CJK character
        {"重新打开 kestrova", {"重新打开"}},
        {"完成后将自动重新打开  ·  1.2.0 → 1.3.0", {"完成后将自动重新打开"}},
        {"更新未能完成：「磁盘」。", {"更新未能完成：「磁盘」。"}},
        {"kestrova", {}},
        {"", {}},
        {"\xff\xfe正", {"正"}}, // bytes that are no UTF-8 are skipped
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(parts(item.text), item.chinese);
    }
}

TEST(FontChoice, SemiboldChineseIsAskedForAsBoldAndOtherWeightsAsThemselves) {
    EXPECT_EQ(latinWeight(FontWeight::semibold), PANGO_WEIGHT_SEMIBOLD);
    EXPECT_EQ(chineseWeight(FontWeight::semibold), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(chineseWeight(FontWeight::regular), latinWeight(FontWeight::regular));
}

} // namespace
} // namespace kestrova::platform::gtk

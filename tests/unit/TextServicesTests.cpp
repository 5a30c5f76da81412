#include "platform/FileURL.h"
#include "platform/TextServices.h"

#include <gtest/gtest.h>

namespace kestrova::platform {
namespace {

TEST(Trimming, RemovesUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {" \t\r\n value \n", "value"},
        {"\u3000全角\u3000", "全角"},
        {"\u00a0\u2003\u202f1.3.0\u205f", "1.3.0"},
        {"\u2028\u2029\u0085x\u000b\u000c", "x"},
        {"  inner  space  ", "inner  space"},
        {"\u200bzero-width stays\u200b", "\u200bzero-width stays\u200b"},
        {" \xff broken \xfe ", "\xff broken \xfe"},
        {"\u3000 \n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c.input), c.expected);
    }
}

TEST(CanonicalEquivalence, ComparesDecomposedForms) {
    EXPECT_TRUE(canonicallyEquivalent("1.0-caf\u00e9", "1.0-cafe\u0301"));
    EXPECT_TRUE(canonicallyEquivalent("\u212b", "\u00c5")); // angstrom sign and A with ring
    EXPECT_FALSE(canonicallyEquivalent("1.0", "1.0 "));
    EXPECT_FALSE(canonicallyEquivalent("\ufb01", "fi")); // compatibility only, not canonical
    EXPECT_FALSE(canonicallyEquivalent("\xff", "\xfe"));
    EXPECT_TRUE(canonicallyEquivalent("\xff", "\xff"));
}

TEST(FileURLs, AreAbsoluteAndAppendOneComponent) {
    const auto session = FileURL::fileURLWithPath("/tmp/a b/session/", PathKind::directory);
    EXPECT_EQ(session.path(), "/tmp/a b/session");
    EXPECT_EQ(session.absoluteString(), "file:///tmp/a%20b/session/");
    const auto marker = session.appendingPathComponent("presenter-ready");
    EXPECT_EQ(marker.path(), "/tmp/a b/session/presenter-ready");
    EXPECT_FALSE(marker.hasDirectoryPath());
    EXPECT_EQ(FileURL::fileURLWithPath("/", PathKind::directory).appendingPathComponent("x").path(), "/x");
    EXPECT_EQ(FileURL::fileURLWithPath("/tmp/日志", PathKind::directory).absoluteString(),
              "file:///tmp/%E6%97%A5%E5%BF%97/");
}

} // namespace
} // namespace kestrova::platform

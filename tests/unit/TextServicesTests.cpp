/*
 * Runs tables of literal UTF-8 input through the text helpers and compares each result with a
 * fixed answer, then checks canonical equivalence and file URLs with direct assertions. The tables
 * mix ordinary text with malformed bytes, so they also settle what each helper does with invalid
 * UTF-8. SCOPED_TRACE adds the row's input to a failure message, since the loop shares one
 * assertion line among all rows.
 */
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
    // U+200B lacks the White_Space property, so it survives at both ends. Invalid bytes also stay
    // as they are: trimming neither drops nor replaces them.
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

TEST(VisibleCharacters, AreAnyButWhiteSpaceLineBreaksControlsAndDefaultIgnorables) {
    struct Case {
        std::string_view input;
        bool visible;
    };
    // The NUL row passes an explicit length because a view built from the bare literal would stop
    // at the NUL and repeat the empty row. Invalid bytes count as visible because they are drawn
    // as a replacement character.
    const Case cases[] = {
        {"", false},
        {" \t\r\n\u3000\u2028\u0085", false},
        {std::string_view("\0", 1), false},
        {"\x01\x1b\x7f\u0080\u009f", false},
        {"\u200b\u200d\ufeff\u00ad\u2060", false},
        {"\u3164", false}, // the Hangul filler draws nothing
        {"x", true},
        {" \n\u3000磁盘已满", true},
        {"\u00a0.", true},
        {"\xff", true},            // shown as U+FFFD
        {"  \xe4\xb8", true},     // a sequence cut short: also shown as U+FFFD
        {"\ufffd", true},
        {"\U0001F600", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(containsVisibleCharacters(c.input), c.visible);
    }
}

TEST(DisplayableText, ReplacesInvalidBytesAndControlsButKeepsTabsAndLineBreaks) {
    using namespace std::string_literals;
    struct Case {
        // Owning strings are needed here: the row with an embedded NUL uses the s suffix, and a
        // view of that temporary would dangle once the array was initialised.
        std::string input;
        std::string expected;
    };
    // The GBK literal is split before 1.0 because a hex escape takes every hex digit that follows,
    // so the 1 would join \xbe.
    const Case cases[] = {
        {"1.3.0 · 版本", "1.3.0 · 版本"},
        {"a\tb\nc\r\nd\x0b\x0c\u0085e\u2028f\u2029", "a\tb\nc\r\nd\x0b\x0c\u0085e\u2028f\u2029"},
        {"磁盘已满\0 (E042)"s, "磁盘已满\ufffd (E042)"},
        {"\x01\x1b[31m\x7f\u0080\u009f", "\ufffd\ufffd[31m\ufffd\ufffd\ufffd"},
        // GBK bytes for 版本 are partly valid UTF-8 by chance: B0 is not, E6 B1 BE is U+6C7E.
        {"\xb0\xe6\xb1\xbe" "1.0", "\ufffd\u6c7e1.0"},
        {"\xe4\xb8", "\ufffd\ufffd"},         // cut short: each byte
        {"\xc0\x80", "\ufffd\ufffd"},         // an overlong NUL
        {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"}, // a surrogate
        {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
        {"\u200b\ufeff\U0001F600", "\u200b\ufeff\U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(displayableText(c.input), c.expected);
        // The predicate must agree with the converter: it is true exactly when conversion would
        // change nothing.
        EXPECT_EQ(isDisplayableText(c.input), c.input == c.expected);
        // Converted text must itself pass, so U+FFFD has to be accepted as displayable.
        EXPECT_TRUE(isDisplayableText(displayableText(c.input)));
    }
}

TEST(CanonicalEquivalence, ComparesDecomposedForms) {
    EXPECT_TRUE(canonicallyEquivalent("1.0-caf\u00e9", "1.0-cafe\u0301"));
    EXPECT_TRUE(canonicallyEquivalent("\u212b", "\u00c5")); // angstrom sign and A with ring
    EXPECT_FALSE(canonicallyEquivalent("1.0", "1.0 "));
    EXPECT_FALSE(canonicallyEquivalent("\ufb01", "fi")); // compatibility only, not canonical
    // Two different invalid bytes stay unequal, which would fail if both were first turned into
    // U+FFFD.
    EXPECT_FALSE(canonicallyEquivalent("\xff", "\xfe"));
    EXPECT_TRUE(canonicallyEquivalent("\xff", "\xff"));
}

TEST(FileURLs, AreAbsoluteAndAppendOneComponent) {
    const auto session = FileURL::fileURLWithPath("/tmp/a b/session/", PathKind::directory);
    // The path drops the trailing slash, while the URL string below keeps it to mark a directory.
    EXPECT_EQ(session.path(), "/tmp/a b/session");
    EXPECT_EQ(session.absoluteString(), "file:///tmp/a%20b/session/");
    const auto marker = session.appendingPathComponent("presenter-ready");
    EXPECT_EQ(marker.path(), "/tmp/a b/session/presenter-ready");
    EXPECT_FALSE(marker.hasDirectoryPath());
    // The root is the edge case: its path is only a slash, and joining must give neither //x nor
    // x.
    EXPECT_EQ(FileURL::fileURLWithPath("/", PathKind::directory).appendingPathComponent("x").path(), "/x");
    // Escaping works on UTF-8 bytes, so each of these two characters becomes three escapes. The
    // closing slash comes from PathKind::directory, as the input has none.
    EXPECT_EQ(FileURL::fileURLWithPath("/tmp/日志", PathKind::directory).absoluteString(),
              "file:///tmp/%E6%97%A5%E5%BF%97/");
}

} // namespace
} // namespace kestrova::platform

// What a label gives Pango to lay out, measured with real fonts (no display needed).
#include "platform/gtk/text/LineLimitedText.h"

#include "platform/gtk/fonts/FontChoice.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::gtk {
namespace {

// Runs lineLimitedText, singleLineText and tooltipText on awkward strings and compares the text,
// the cut flag and the byte edits they return. Limited text is then laid out by Pango under the
// same settings, so the string and its line count are checked together. The attribute tests go one
// step further: attributes are set for the original text first, lineLimitedText works out the
// edits, and setShownText applies both to the layout. That order matters, because attribute
// positions are bytes of the original text until setShownText moves them.
constexpr int lineLimit = 2;
constexpr int detailWidth = 340;

// The deleter is a function pointer, so each pointer must be given &g_object_unref when it is
// constructed.
template <typename T>
using GObjectPointer = std::unique_ptr<T, decltype(&g_object_unref)>;

// A layout set up as the window's detail label: 13 px, word wrap, ellipsized after two lines.
class LineLimitedTextTest : public ::testing::Test {
protected:
    LineLimitedTextTest()
        : fontMap_(pango_cairo_font_map_new(), &g_object_unref),
          context_(pango_font_map_create_context(fontMap_.get()), &g_object_unref),
          layout_(pango_layout_new(context_.get()), &g_object_unref) {
        // A px size is absolute, so the measured widths do not follow the font map's resolution.
        // The layout keeps its own copy of the description, which is why it is freed here.
        PangoFontDescription* font = pango_font_description_from_string("Sans 13px");
        pango_layout_set_font_description(layout_.get(), font);
        pango_font_description_free(font);
        pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout_.get(), PANGO_ELLIPSIZE_END);
        // A negative height counts lines, not Pango units, and it counts them per paragraph: -2
        // allows two lines in each paragraph. Text with two LF-separated paragraphs could
        // therefore still show four lines, whereas U+2028 breaks a line without starting a new
        // paragraph.
        pango_layout_set_height(layout_.get(), -lineLimit);
        pango_layout_set_alignment(layout_.get(), PANGO_ALIGN_CENTER);
    }

    struct Shown {
        int lines;
        bool ellipsized;
    };

    // How the label's layout shows the text at the detail's width.
    Shown laidOut(const std::string& text) const {
        // Measuring on a copy leaves the fixture's layout without this text and width, so one case
        // cannot influence the next.
        const GObjectPointer<PangoLayout> copy(pango_layout_copy(layout_.get()), &g_object_unref);
        pango_layout_set_text(copy.get(), text.data(), static_cast<int>(text.size()));
        // Pango measures in units of 1/1024 pixel, so 340 becomes 348160. Without a width Pango
        // neither wraps nor ellipsizes.
        pango_layout_set_width(copy.get(), detailWidth * PANGO_SCALE);
        return {pango_layout_get_line_count(copy.get()), pango_layout_is_ellipsized(copy.get()) != FALSE};
    }

    // The declaration order is also the construction order: the context is made from the font map
    // and the layout from the context. Destruction runs the other way round.
    GObjectPointer<PangoFontMap> fontMap_;
    GObjectPointer<PangoContext> context_;
    GObjectPointer<PangoLayout> layout_;
};

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST_F(LineLimitedTextTest, ShowsAtMostTheLimitWhateverBreaksTheTextHoldsAndMarksWhatIsCut) {
    const std::string wrapping = repeated("安装程序无法写入文件，", 12); // four lines or more at 340
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> shown; // nullopt: the text is laid out as it is
        // Compared only when a limited text is returned. In the nullopt cases it stays false even
        // if Pango itself ellipsizes the text.
        bool cut;
    };
    // The expected strings show two ways of ending a cut. Where whole lines are dropped after a
    // short one, the ellipsis is in the text: "a\nb\nc\nd" becomes a, U+2028, b and "…". Where the
    // last kept line wraps past the limit, as in "E042\n" plus the long paragraph, no ellipsis is
    // added and Pango draws its own. Blank lines at the end do not count as cut, so
    // "a\r\nb\r\n\r\n \n" is just two lines.
    const Case cases[] = {
        {"one line", "磁盘已满", std::nullopt, false},
        {"wrapping without a break: Pango's own limit holds", wrapping, std::nullopt, false},
        {"two lines", "第一行\n第二行", "第一行\u2028第二行", false},
        {"two lines and empty ones after them", "a\r\nb\r\n\r\n \n", "a\u2028b", false},
        {"four LF lines", "a\nb\nc\nd", "a\u2028b…", true},
        {"six CRLF lines", repeated("error: copy failed\r\n", 6), "error: copy failed\u2028error: copy failed…", true},
        {"10,000 leading line breaks", std::string(10000, '\n') + "磁盘已满 E042", "\u2028…", true},
        {"every kind of break", "a\u2028b\u000bc\u000cd\u0085e\u2029f\rg", "a\u2028b…", true},
        {"a short line, then one that wraps", "E042\n" + wrapping, "E042\u2028" + wrapping, true},
        {"a paragraph that wraps past the limit, then a code", wrapping + "\nE042", wrapping, true},
        {"longer than Pango is given", repeated("disk full ", 1000), repeated("disk full ", 1000).substr(0, maximumShownCharacters), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto limited = lineLimitedText(layout_.get(), c.text, lineLimit, detailWidth);
        // Must stop the test on a mismatch, since *c.shown below is valid only when both sides
        // hold a value.
        ASSERT_EQ(limited.has_value(), c.shown.has_value());
        const std::string shown = limited ? limited->text : c.text;
        if (limited) {
            EXPECT_EQ(limited->text, *c.shown);
            EXPECT_EQ(limited->cut, c.cut);
        }
        const Shown layout = laidOut(shown);
        EXPECT_LE(layout.lines, lineLimit);
        if (c.cut) {
            // Either ellipsis will do: the one Pango draws or the one already at the end of the
            // string.
            EXPECT_TRUE(layout.ellipsized || shown.ends_with("…")) << "a cut text must end in an ellipsis";
        } else if (limited) {
            // Text returned without a cut has to fit entirely. The nullopt cases are left out
            // because the long unbroken paragraph is one of them, and Pango may shorten it.
            EXPECT_FALSE(layout.ellipsized);
        }
    }
}

TEST_F(LineLimitedTextTest, AttributesThatCoverPartsOfTheTextStayOnTheirCharacters) {
    // As the font choice marks a label's Chinese: by byte positions in the label's text.
    const std::string text = "E042\r\n第二行\u2029x\ny";
    // Byte 6: four for "E042" and two for CRLF. The three characters take nine bytes, so the
    // attribute covers 6 to 15.
    const auto second = static_cast<guint>(text.find("第二行"));
    PangoAttrList* attributes = pango_attr_list_new();
    PangoAttribute* chinese = pango_attr_language_new(pango_language_from_string("zh-cn"));
    chinese->start_index = second;
    chinese->end_index = second + static_cast<guint>(std::string_view("第二行").size());
    // The list takes ownership of the attribute, so only the list is released below, once the
    // layout holds its own reference.
    pango_attr_list_insert(attributes, chinese);
    pango_layout_set_attributes(layout_.get(), attributes);
    pango_attr_list_unref(attributes);

    const auto limited = lineLimitedText(layout_.get(), text, lineLimit, detailWidth);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->text, "E042\u2028第二行…");
    // An edit reads as position, bytes removed, bytes inserted: at byte 4 the two of CRLF give way
    // to the three of U+2028. Neither the cut at U+2029 nor the added ellipsis appears as an edit.
    EXPECT_EQ(limited->edits, (std::vector<TextEdit>{{4, 2, 3}}));
    // Everything after the edit shifts by one byte, so the attribute should move from 6..15 to
    // 7..16.
    setShownText(layout_.get(), *limited);
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(pango_layout_get_attributes(layout_.get()));
    const PangoAttribute* moved = nullptr;
    // The iterator steps through ranges with constant attributes. The first one, over "E042" and
    // the separator, has no language, so the search goes on to the next.
    do {
        if (const PangoAttribute* found = pango_attr_iterator_get(iterator, PANGO_ATTR_LANGUAGE)) moved = found;
    } while (!moved && pango_attr_iterator_next(iterator));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(limited->text.substr(moved->start_index, moved->end_index - moved->start_index), "第二行");
    pango_attr_iterator_destroy(iterator);
}

// Whether a byte offset of the UTF-8 text starts a character or ends the text.
bool onCharacterBoundary(const std::string& text, guint offset) {
    // UTF-8 continuation bytes have the form 10xxxxxx, which the mask reduces to 0x80. In a
    // three-byte character offset 0 passes and offsets 1 and 2 fail. An offset beyond the end
    // fails too, so an attribute running past the shown text is caught.
    return offset == text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

TEST_F(LineLimitedTextTest, WhatIsLeftOutLeavesNoAttributeInTheShownText) {
    // An attribute of a part left out once landed inside the bytes of the ellipsis, and Pango drew
    // the bytes on either side of its edge as two broken characters.
    const std::string messages[] = {
        "磁盘已满\n请清理空间\n然后重试",
        "甲\n乙\n丙",
        "甲\n乙\nc",
        "第一行\r\n第二行\r\n第三行",
        repeated("安装程序无法写入文件，", 12) + "\n磁盘已满",
        "\n" + repeated("x", maximumShownCharacters) + "ab磁盘已满",
    };
    for (const FontWeight weight : {FontWeight::regular, FontWeight::semibold}) {
        for (const std::string& message : messages) {
            SCOPED_TRACE(message.substr(0, 40));
            // A fresh copy for each message keeps the attributes of one message out of the next.
            const GObjectPointer<PangoLayout> layout(pango_layout_copy(layout_.get()), &g_object_unref);
            PangoAttrList* attributes = pango_attr_list_new();
            // Positions are taken from the full message, so some attributes may lie in the part
            // that is about to be left out.
            insertFontAttributes(attributes, message, 13, weight);
            pango_layout_set_attributes(layout.get(), attributes);
            pango_attr_list_unref(attributes);

            const auto limited = lineLimitedText(layout.get(), message, lineLimit, detailWidth);
            ASSERT_TRUE(limited);
            ASSERT_TRUE(limited->cut);
            setShownText(layout.get(), *limited);
            // lineLimitedText was given the width as an argument, but the layout needs it as well
            // before its runs match what a label shows.
            pango_layout_set_width(layout.get(), detailWidth * PANGO_SCALE);
            const std::string& shown = limited->text;

            // The returned list and the attributes in it are copies owned by the caller, hence the
            // full free after the loop.
            GSList* all = pango_attr_list_get_attributes(pango_layout_get_attributes(layout.get()));
            for (GSList* item = all; item != nullptr; item = item->next) {
                const auto* attribute = static_cast<const PangoAttribute*>(item->data);
                // Such an attribute ends at Pango's "to the end" marker, which is no real offset
                // and would fail the boundary check.
                const bool wholeText = attribute->start_index == 0 && attribute->end_index == PANGO_ATTR_INDEX_TO_TEXT_END;
                if (wholeText) continue;
                EXPECT_TRUE(onCharacterBoundary(shown, attribute->start_index) &&
                            onCharacterBoundary(shown, attribute->end_index))
                    << "attribute " << attribute->klass->type << " over " << attribute->start_index << ".."
                    << attribute->end_index << " of " << shown.size() << " bytes";
                // The end check keeps substr within the text; a position beyond it has already
                // been reported above.
                if (attribute->klass->type == PANGO_ATTR_LANGUAGE && attribute->end_index <= shown.size()) {
                    const std::string part = shown.substr(attribute->start_index,
                                                          attribute->end_index - attribute->start_index);
                    // One range over the whole part means the mark covers Chinese only and has not
                    // slid onto the ellipsis or a neighbouring letter.
                    EXPECT_EQ(chineseRanges(part), (std::vector<ByteRange>{{0, static_cast<unsigned>(part.size())}}))
                        << "the Chinese mark covers " << part;
                }
            }
            g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(&pango_attribute_destroy));

            // What Pango draws: every run of glyphs begins and ends between characters.
            PangoLayoutIter* runs = pango_layout_get_iter(layout.get());
            do {
                // The iterator also stops at the end of each line, where there is no run and the
                // result is null.
                if (const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs)) {
                    const auto start = static_cast<guint>(run->item->offset);
                    EXPECT_TRUE(onCharacterBoundary(shown, start) &&
                                onCharacterBoundary(shown, start + static_cast<guint>(run->item->length)))
                        << "a run over bytes " << start << ".." << start + run->item->length;
                }
            } while (pango_layout_iter_next_run(runs));
            pango_layout_iter_free(runs);
        }
    }
}

TEST(SingleLineText, KeepsOneParagraphOfBoundedLength) {
    // No value means the text needs no change.
    EXPECT_EQ(singleLineText("1.3.0"), std::nullopt);
    const auto withBreaks = singleLineText("1.3\r\n0\u2028x\u000b");
    ASSERT_TRUE(withBreaks);
    EXPECT_EQ(withBreaks->text, "1.3\n0\nx\n");
    // Positions refer to the original text: U+2028 starts at byte 6 there, though at byte 5 of the
    // result. The vertical tab becomes LF byte for byte, so it shifts nothing and needs no edit.
    EXPECT_EQ(withBreaks->edits, (std::vector<TextEdit>{{3, 2, 1}, {6, 3, 1}}));
    const auto long_ = singleLineText(std::string(5000, 'v'));
    ASSERT_TRUE(long_);
    // Text over the limit is simply shortened here, with no ellipsis added.
    EXPECT_EQ(long_->text, std::string(maximumShownCharacters, 'v'));
}

TEST(TooltipText, HoldsWhatATooltipCanShowOfTheText) {
    struct Case {
        const char* name;
        std::string text;
        std::string tooltip;
    };
    std::string twentyLines;
    std::string twelveLines;
    for (int line = 1; line <= 20; ++line) {
        twentyLines += "line " + std::to_string(line) + "\r\n";
        // Builds the expected text from the first maximumTooltipLines lines, joined by LF with
        // none at the end, as the tooltip should turn CRLF into LF.
        if (line <= maximumTooltipLines) twelveLines += (line > 1 ? "\n" : "") + ("line " + std::to_string(line));
    }
    // Lines holding only spaces or tabs count as empty: they vanish at both ends, and a run of
    // them between text shrinks to one, while the indent before "a" stays. The limit counts
    // characters, not bytes, as the case with three-byte characters shows.
    const Case cases[] = {
        {"short", "磁盘已满 (E042)", "磁盘已满 (E042)"},
        {"CRLF lines", repeated("error: copy failed\r\n", 3), "error: copy failed\nerror: copy failed\nerror: copy failed"},
        {"empty lines at the ends and in runs", "\n\n \n  a\r\n\r\n\t\r\nb\n\n", "  a\n\nb"},
        {"10,000 leading line breaks", std::string(10000, '\n') + "磁盘已满 E042", "磁盘已满 E042"},
        {"more lines than fit", twentyLines, twelveLines + "…"},
        {"more characters than fit", repeated("满", 600), repeated("满", maximumTooltipCharacters) + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltipText(c.text), c.tooltip);
    }
}

} // namespace
} // namespace kestrova::platform::gtk

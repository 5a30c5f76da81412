// How a label asks for its font: the one place where size, weight and language of each part of
// a text are chosen. The size (pixels) and weight cover the whole text, in the desktop's font
// family. Chinese parts (Han ideographs, CJK punctuation, full-width forms) are marked as
// Simplified Chinese, so fontconfig takes its Simplified Chinese sans-serif face rather than a
// Japanese one, or a serif face that happens to have the nearest weight; semibold Chinese is asked
// for as bold, since the CJK faces Debian ships have Regular and Bold only (or no bold at all, where
// fontconfig's synthetic emboldening starts at bold). Other scripts keep whatever fontconfig
// answers for the desktop's language. The attributes cover byte ranges of the text as it is: a new
// text needs new attributes.
#pragma once

#include "platform/view/TextField.h"

#include <pango/pango.h>

#include <string_view>
#include <vector>

namespace kestrova::platform::gtk {

// A part of a UTF-8 text, in bytes.
struct ByteRange {
    unsigned start = 0;
    unsigned end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The parts of the text written in Chinese characters, with the spaces between them left out.
std::vector<ByteRange> chineseRanges(std::string_view text);

// The weight the Chinese parts of a label of `weight` are asked for.
PangoWeight chineseWeight(FontWeight weight);
PangoWeight latinWeight(FontWeight weight);

// The language the Chinese parts are marked with.
inline constexpr const char* chineseLanguage = "zh-cn";

// Adds the font attributes for `text` at `pixelSize` and `weight` to the list.
void insertFontAttributes(PangoAttrList* attributes, std::string_view text, double pixelSize, FontWeight weight);

// Adds only what the Chinese parts of a text of `weight` need (language, and weight where it
// differs), for text whose size and weight the style sheet sets, such as a button's title.
void insertChineseAttributes(PangoAttrList* attributes, std::string_view text, FontWeight weight);

} // namespace kestrova::platform::gtk

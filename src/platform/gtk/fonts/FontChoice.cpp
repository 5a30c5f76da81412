/*
 * Turns a label's size and weight into Pango attributes, in two layers. insertFontAttributes lays
 * size and weight over the whole text, then insertChineseAttributes overrides them on the byte
 * ranges that chineseRanges finds by scanning the UTF-8 text. Nothing is kept between calls; the
 * list takes over the attributes put into it.
 */
#include "platform/gtk/fonts/FontChoice.h"

#include <glib.h>

#include <cmath>

namespace kestrova::platform::gtk {
namespace {

bool isChinese(gunichar character) {
    if (g_unichar_get_script(character) == G_UNICODE_SCRIPT_HAN) return true;
    // CJK symbols and punctuation (the ideographic comma and full stop, brackets) and the
    // full-width forms (，！？：；).
    return (character >= 0x3000 && character <= 0x303F) || (character >= 0xFF00 && character <= 0xFFEF);
}

} // namespace

std::vector<ByteRange> chineseRanges(std::string_view text) {
    std::vector<ByteRange> ranges;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* position = begin; position < end;) {
        const char* next = g_utf8_find_next_char(position, end);
        // Null is the answer at the last character, since no further one begins before the end.
        if (!next) next = end;
        const gunichar character = g_utf8_get_char_validated(position, static_cast<gssize>(next - position));
        // Invalid bytes decode to 0xFFFFFFFF and incomplete ones to 0xFFFFFFFE; both are passed
        // over and so end a range.
        if (character < 0xFFFFFFFE && isChinese(character)) {
            const auto start = static_cast<unsigned>(position - begin);
            const auto stop = static_cast<unsigned>(next - begin);
            // Neighbours are joined: two three-byte ideographs give {0, 3}, then {0, 6}. With a
            // space between them the result is {0, 3} and {4, 7}.
            if (!ranges.empty() && ranges.back().end == start) ranges.back().end = stop;
            else ranges.push_back({start, stop});
        }
        position = next;
    }
    return ranges;
}

PangoWeight latinWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::regular: break;
    }
    return PANGO_WEIGHT_NORMAL;
}

PangoWeight chineseWeight(FontWeight weight) {
    // Asked for semibold, fontconfig answers with the regular face of a CJK font that has no
    // semibold (it draws no synthetic bold below bold), or with a serif face that has one.
    return weight == FontWeight::semibold ? PANGO_WEIGHT_BOLD : latinWeight(weight);
}

void insertFontAttributes(PangoAttrList* attributes, std::string_view text, double pixelSize, FontWeight weight) {
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(std::lround(pixelSize * PANGO_SCALE))));
    pango_attr_list_insert(attributes, pango_attr_weight_new(latinWeight(weight)));
    // Comes last: Pango puts an attribute behind those with the same start index and the later one
    // wins, so bold from byte 0 overrides the whole text's semibold.
    insertChineseAttributes(attributes, text, weight);
}

void insertChineseAttributes(PangoAttrList* attributes, std::string_view text, FontWeight weight) {
    PangoLanguage* chinese = pango_language_from_string(chineseLanguage);
    const PangoWeight weightOfChinese = chineseWeight(weight);
    for (const ByteRange& range : chineseRanges(text)) {
        PangoAttribute* language = pango_attr_language_new(chinese);
        language->start_index = range.start;
        language->end_index = range.end;
        pango_attr_list_insert(attributes, language);
        // True for semibold only (700 against 600); regular Chinese gets just the language.
        if (weightOfChinese != latinWeight(weight)) {
            PangoAttribute* heavier = pango_attr_weight_new(weightOfChinese);
            heavier->start_index = range.start;
            heavier->end_index = range.end;
            pango_attr_list_insert(attributes, heavier);
        }
    }
}

} // namespace kestrova::platform::gtk

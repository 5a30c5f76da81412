#include "platform/gtk/text/LineLimitedText.h"

#include "platform/TextServices.h"

#include <algorithm>
#include <memory>

namespace kestrova::platform::gtk {
namespace {

constexpr std::string_view lineSeparator = "\u2028";
constexpr std::string_view ellipsis = "…";

// The length of the line break at the offset, 0 when there is none: CR LF together, LF, VT, FF,
// CR, NEL and the Unicode line and paragraph separators.
std::size_t lineBreakAt(std::string_view text, std::size_t offset) {
    const std::string_view rest = text.substr(offset);
    if (rest.starts_with("\r\n")) return 2;
    switch (rest.front()) {
    case '\n': case '\v': case '\f': case '\r': return 1;
    default: break;
    }
    if (rest.starts_with("\u0085")) return 2;
    if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) return 3;
    return 0;
}

// The text with each line break as `separator`, made of all of `text`.
ShownText withBreaksAs(std::string_view text, std::string_view separator) {
    ShownText result;
    result.text.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        if (const std::size_t length = lineBreakAt(text, offset)) {
            result.text += separator;
            if (length != separator.size()) result.edits.push_back({offset, length, separator.size()});
            offset += length;
        } else {
            result.text += text[offset++];
        }
    }
    result.taken = text.size();
    return result;
}

// Where a position in the edited text lies in the text before the edits.
std::size_t originalOffset(const std::vector<TextEdit>& edits, std::size_t editedOffset) {
    std::ptrdiff_t shift = 0;
    for (const TextEdit& edit : edits) {
        if (editedOffset <= static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edit.offset) + shift)) break;
        shift += static_cast<std::ptrdiff_t>(edit.added) - static_cast<std::ptrdiff_t>(edit.removed);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(editedOffset) - shift);
}

// Where the `count`-th line break begins, if the text holds that many.
std::optional<std::size_t> offsetOfLineBreak(std::string_view text, int count) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (const std::size_t length = lineBreakAt(text, offset)) {
            if (--count == 0) return offset;
            offset += length;
        } else {
            ++offset;
        }
    }
    return std::nullopt;
}

// At most `count` characters of the text, cut before a character: characters are counted by
// their first bytes.
std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        const bool startsCharacter = (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == count) return text.substr(0, offset);
    }
    return text;
}

std::size_t characterCount(std::string_view text) {
    std::size_t characters = 0;
    for (const char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return characters;
}

// At most maximumShownCharacters characters of the text, cut before a character.
std::string_view withinShownBound(std::string_view text) { return leadingCharacters(text, maximumShownCharacters); }

} // namespace

std::optional<ShownText> lineLimitedText(PangoLayout* layout, std::string_view text, int lines, int width) {
    if (lines <= 0) return std::nullopt;
    const std::string_view bounded = withinShownBound(text);
    const bool shortened = bounded.size() < text.size();
    if (!shortened && !offsetOfLineBreak(bounded, 1)) return std::nullopt;

    // Each paragraph takes a line at least, so nothing after the `lines`-th break can be shown.
    const auto lastBreak = offsetOfLineBreak(bounded, lines);
    const std::string_view candidate = bounded.substr(0, lastBreak.value_or(bounded.size()));
    // Empty lines after the last one shown are not worth an ellipsis.
    bool moreFollows = shortened || (lastBreak && containsVisibleCharacters(bounded.substr(*lastBreak)));

    // Measured as paragraphs, so that a line's length leaves its break out.
    const ShownText paragraphs = withBreaksAs(candidate, "\n");
    const std::unique_ptr<PangoLayout, decltype(&g_object_unref)> measuring(pango_layout_copy(layout),
                                                                           &g_object_unref);
    setShownText(measuring.get(), paragraphs);
    pango_layout_set_width(measuring.get(), width < 0 ? -1 : width * PANGO_SCALE);
    pango_layout_set_ellipsize(measuring.get(), PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(measuring.get(), -1);

    std::size_t end = candidate.size();
    bool endsInEllipsis = moreFollows;
    if (pango_layout_get_line_count(measuring.get()) > lines) {
        const std::string& measured = paragraphs.text;
        const PangoLayoutLine* last = pango_layout_get_line_readonly(measuring.get(), lines - 1);
        const auto lastEnd = static_cast<std::size_t>(last->start_index + last->length);
        std::size_t measuredEnd = lastEnd;
        if (lastEnd < measured.size() && measured[lastEnd] == '\n') {
            endsInEllipsis = true;
        } else {
            // The limit falls inside a paragraph: Pango ellipsizes its rest.
            measuredEnd = std::min(measured.find('\n', lastEnd), measured.size());
            endsInEllipsis = false;
        }
        end = originalOffset(paragraphs.edits, measuredEnd);
        moreFollows = true;
    }

    ShownText shown = withBreaksAs(candidate.substr(0, end), lineSeparator);
    shown.cut = moreFollows;
    if (endsInEllipsis) shown.text += ellipsis;
    return shown;
}

void setShownText(PangoLayout* layout, const ShownText& shown) {
    if (PangoAttrList* attributes = pango_layout_get_attributes(layout)) {
        // Left in place, an attribute of the part left out would split what is added at the end
        // (the ellipsis) between its bytes, and Pango would draw broken characters there.
        const auto taken = static_cast<guint>(std::min<std::size_t>(shown.taken, PANGO_ATTR_INDEX_TO_TEXT_END - 1));
        PangoAttrList* moved = pango_attr_list_new();
        GSList* all = pango_attr_list_get_attributes(attributes);
        for (GSList* item = all; item != nullptr; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->end_index == PANGO_ATTR_INDEX_TO_TEXT_END) {
                attribute->start_index = std::min(attribute->start_index, taken);
            } else if (attribute->start_index >= taken) {
                pango_attribute_destroy(attribute);
                continue;
            } else {
                attribute->end_index = std::min(attribute->end_index, taken);
            }
            pango_attr_list_insert(moved, attribute);
        }
        g_slist_free(all);
        // From the last edit back, so that each offset is still where the edit was made.
        for (auto edit = shown.edits.rbegin(); edit != shown.edits.rend(); ++edit) {
            pango_attr_list_update(moved, static_cast<int>(edit->offset), static_cast<int>(edit->removed),
                                   static_cast<int>(edit->added));
        }
        pango_layout_set_attributes(layout, moved);
        pango_attr_list_unref(moved);
    }
    pango_layout_set_text(layout, shown.text.data(), static_cast<int>(shown.text.size()));
}

std::string tooltipText(std::string_view text) {
    std::string tooltip;
    int lines = 0;
    std::size_t characters = 0;
    bool emptyLinePending = false;
    bool cut = false;
    for (std::size_t offset = 0; offset < text.size() && !cut;) {
        std::size_t end = offset;
        while (end < text.size() && lineBreakAt(text, end) == 0) ++end;
        const std::string_view line = text.substr(offset, end - offset);
        offset = end < text.size() ? end + lineBreakAt(text, end) : end;

        if (!containsVisibleCharacters(line)) {
            emptyLinePending = lines > 0;
            continue;
        }
        if (lines + (emptyLinePending ? 2 : 1) > maximumTooltipLines) {
            cut = true;
            break;
        }
        if (lines > 0) tooltip += emptyLinePending ? "\n\n" : "\n";
        lines += emptyLinePending ? 2 : 1;
        emptyLinePending = false;
        const std::string_view taken = leadingCharacters(line, static_cast<std::size_t>(maximumTooltipCharacters) - characters);
        characters += characterCount(taken);
        tooltip += taken;
        if (taken.size() < line.size()) {
            cut = true;
            break;
        }
    }
    if (cut) tooltip += ellipsis;
    return tooltip;
}

std::optional<ShownText> singleLineText(std::string_view text) {
    const std::string_view bounded = withinShownBound(text);
    if (bounded.size() == text.size() && !offsetOfLineBreak(text, 1)) return std::nullopt;
    return withBreaksAs(bounded, "\n");
}

} // namespace kestrova::platform::gtk

// What a label lays out and shows so that its limits hold whatever its text holds.
// Pango limits the lines of each paragraph, not of the text: every line break would start a
// paragraph with lines of its own, and on its last line it joins whatever follows without a cut.
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform::gtk {

// No more than this many characters of a label's text reach Pango: far more than two lines of any
// width can show, and few enough that a line's width in Pango units cannot overflow (a line of
// some hundred thousand characters is neither ellipsized nor kept within its width).
inline constexpr std::size_t maximumShownCharacters = 4096;

// One replacement that made a shown text of a label's text, at `offset` in the label's text.
struct TextEdit {
    std::size_t offset = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// What a label lays out in place of its text.
struct ShownText {
    std::string text;
    // The replacements that made it, in order; only those that move what follows them. What is
    // cut off the end or added there moves nothing.
    std::vector<TextEdit> edits;
    // How many bytes of the label's text, from its start, it is made of: what follows is left out,
    // and anything after their edited form (an ellipsis) is added.
    std::size_t taken = 0;
    // Whether something of the text is left out (Pango's own ellipsis not counted).
    bool cut = false;
};

// The text for `layout` (the label's, with its font, attributes and wrapping) to show in place of
// `text` on at most `lines` lines of at most `width` pixels (negative: no width limit). Nothing
// when the text holds no line break and is within maximumShownCharacters, since Pango's limit then
// holds by itself. Otherwise one paragraph, its breaks as U+2028 LINE SEPARATOR so that Pango's
// limit counts every line, cut after the paragraph that reaches the limit; when the cut falls at
// the end of a line, the line ends in "…" (inside a line, Pango ellipsizes the rest).
std::optional<ShownText> lineLimitedText(PangoLayout* layout, std::string_view text, int lines, int width);

// The text for a label that does not wrap, to be laid out as a single paragraph (Pango then draws
// each line break as a sign on the line instead of starting a new line): its breaks as LF, so each
// shows the same sign; and no more than maximumShownCharacters of it. Nothing when the text holds
// no line break and is within that bound.
std::optional<ShownText> singleLineText(std::string_view text);

// Gives the layout the shown text, with its attributes (which cover parts of the label's text by
// position, such as the Chinese ones) moved along with the edits. Those of the part left out go,
// but for those that run to the end of the text, which then cover what is added there.
void setShownText(PangoLayout* layout, const ShownText& shown);

// The tooltip of a label cut short: its text as far as a tooltip can show it on any screen (a
// tooltip is a window, and one taller than the screen is not shown whole, or at all): without the
// empty lines at either end, with each run of empty lines as one, at most
// maximumTooltipLines lines of at most maximumTooltipCharacters characters in all, and "…" where
// something was left out. The whole text stays the label's accessible text.
inline constexpr int maximumTooltipLines = 12;
inline constexpr int maximumTooltipCharacters = 500;
std::string tooltipText(std::string_view text);

} // namespace kestrova::platform::gtk

#pragma once

#include "platform/view/View.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrova::platform {

enum class FontWeight { regular, semibold };

// The system font at a size in points and a weight.
struct Font {
    double pointSize = 13;
    FontWeight weight = FontWeight::regular;
    static Font systemFont(double size, FontWeight weight) { return Font{size, weight}; }
    friend bool operator==(const Font&, const Font&) = default;
};

// The semantic text colours, from the most to the least prominent.
enum class LabelColor { label, secondaryLabel, tertiaryLabel };
// How a label's text meets its width: a single line is clipped, more lines wrap between words.
enum class LineBreakMode { wordWrapping, clipping };
enum class TextAlignment { center };

// A text field used as a label, its lines centred. Its text is always plain text: nothing in it is
// interpreted.
// Whatever it is given, it holds displayable text (valid UTF-8 without control characters other
// than tab and line breaks; see displayableText), so bytes from the command line, a file name or
// a report reach the toolkit and the accessibility bus only in that form.
class TextField final : public View {
public:
    // A non-editable, non-selectable, borderless label without background, on one line.
    static std::shared_ptr<TextField> labelWithString(std::string text);

    const std::string& stringValue() const { return stringValue_; }
    // Setting the text it already shows changes nothing and costs nothing. Text that is not
    // displayable is stored as displayableText makes it.
    void setStringValue(std::string_view text);

    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = font; }
    LabelColor textColor() const { return textColor_; }
    void setTextColor(LabelColor color) { textColor_ = color; }
    // Accepted and dropped (platform/view/README.md).
    void setAlignment(TextAlignment) {}
    // At least 1.
    int maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(int lines) { maximumNumberOfLines_ = lines; }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }

private:
    explicit TextField(std::string text) : stringValue_(std::move(text)) {}

    std::string stringValue_;
    Font font_;
    LabelColor textColor_ = LabelColor::label;
    int maximumNumberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::clipping;
};

} // namespace kestrova::platform

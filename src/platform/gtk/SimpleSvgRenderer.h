// Draws simple SVG documents, such as application icons, with cairo alone.
// [X] shapes (rect with rounded corners, circle, ellipse, line, polyline, polygon, path) in groups
// [X] fill and stroke with colours or linear and radial gradients, their opacities, line caps,
//     joins, miter limit, fill rule, group opacity, transforms, the style attribute
// [X] viewBox, width and height, preserveAspectRatio "none" or centred and fitted
// [ ] text, images, use, clipping, masks, filters, patterns, CSS style sheets, units other than
//     px: a document with any of these is declined, and the caller decodes it another way
#pragma once

#include <cairo.h>

#include <memory>
#include <string_view>

namespace kestrova::platform::gtk {

class SimpleSvgDocument {
public:
    // The document, or null when it is not SVG or uses anything this renderer does not draw.
    static std::unique_ptr<SimpleSvgDocument> parse(std::string_view text);

    SimpleSvgDocument(const SimpleSvgDocument&) = delete;
    SimpleSvgDocument& operator=(const SimpleSvgDocument&) = delete;
    ~SimpleSvgDocument();

    // Draws the document fitted into the rectangle (0, 0, width, height) of the context.
    void draw(cairo_t* cr, double width, double height) const;

    struct Node;

private:
    explicit SimpleSvgDocument(std::unique_ptr<Node> root);
    std::unique_ptr<Node> root_;
};

} // namespace kestrova::platform::gtk

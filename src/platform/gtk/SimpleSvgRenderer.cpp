// Draws simple SVG documents, such as application icons, with cairo alone.
// [X] parsed with GLib's markup parser into a small tree, checked whole before anything is drawn
// [X] presentation attributes and style declarations inherit down the tree as in SVG
// [ ] named colours beyond the common ones: a document using another name is declined
#include "platform/gtk/SimpleSvgRenderer.h"

#include "platform/gtk/SvgPathData.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrova::platform::gtk {

// One element of the parsed tree, owning its children. Nodes sit behind unique_ptr, so their
// addresses hold while vectors grow and the tree changes hands; ParseState::open and
// Definitions::gradients keep raw pointers that rely on this.
struct SimpleSvgDocument::Node {
    std::string name;
    std::map<std::string, std::string, std::less<>> attributes;
    std::vector<std::unique_ptr<Node>> children;

    const std::string* attribute(std::string_view key) const {
        const auto found = attributes.find(key);
        return found == attributes.end() ? nullptr : &found->second;
    }
};

namespace {

using Node = SimpleSvgDocument::Node;

constexpr double pi = 3.14159265358979323846;

// Parsing

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
    return text;
}

// A number with an optional "px", or a percentage of `percentBase` when one is given.
std::optional<double> parseLength(std::string_view text, std::optional<double> percentBase = std::nullopt) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // from_chars ignores the locale, so the decimal separator is always a point. It takes no
    // leading plus sign, hence the step above, and it reads "inf" and "nan", hence the finite
    // check below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (unit.empty() || unit == "px") return value;
    // With a base of 1, "50%" gives 50 / 100 * 1 = 0.5. Without a base a percentage falls through
    // and is rejected, as is any other unit such as "em".
    if (unit == "%" && percentBase) return value / 100 * *percentBase;
    return std::nullopt;
}

// Reads numbers separated by any mix of spaces and commas, or by nothing where a sign starts the
// next: "1-2" gives 1 and -2. On a bad number it clears `ok` and returns those read so far, so
// callers must look at `ok` as well. Empty text is a valid, empty list.
std::vector<double> parseNumberList(std::string_view text, bool* ok) {
    std::vector<double> numbers;
    *ok = true;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && (g_ascii_isspace(text[position]) || text[position] == ',')) ++position;
        if (position >= text.size()) break;
        if (text[position] == '+') ++position;
        double value = 0;
        const auto [end, error] = std::from_chars(text.data() + position, text.data() + text.size(), value);
        if (error != std::errc() || !std::isfinite(value)) {
            *ok = false;
            return numbers;
        }
        numbers.push_back(value);
        position = static_cast<std::size_t>(end - text.data());
    }
    return numbers;
}

struct Color {
    double red = 0, green = 0, blue = 0;
};

std::optional<Color> parseColor(std::string_view text) {
    text = trimmed(text);
    const auto hex = [](char c) { return g_ascii_xdigit_value(c); };
    if (!text.empty() && text.front() == '#') {
        const std::string_view digits = text.substr(1);
        for (const char c : digits) {
            if (hex(c) < 0) return std::nullopt;
        }
        // Each short digit is doubled: d * 17 equals d * 16 + d, so "#fa0" gives 255, 170 and 0,
        // the same as "#ffaa00".
        if (digits.size() == 3) {
            return Color{hex(digits[0]) * 17 / 255.0, hex(digits[1]) * 17 / 255.0, hex(digits[2]) * 17 / 255.0};
        }
        if (digits.size() == 6) {
            return Color{(hex(digits[0]) * 16 + hex(digits[1])) / 255.0, (hex(digits[2]) * 16 + hex(digits[3])) / 255.0,
                         (hex(digits[4]) * 16 + hex(digits[5])) / 255.0};
        }
        return std::nullopt;
    }
    if (text.starts_with("rgb(") && text.ends_with(")")) {
        std::string inner(text.substr(4, text.size() - 5));
        // One percent sign switches the scale for all three channels: "rgb(50%, 0%, 100%)" becomes
        // 50, 0 and 100 over 100, that is 0.5, 0 and 1. Values beyond the scale are clamped, so
        // 300 of 255 gives 1.
        const bool percent = inner.find('%') != std::string::npos;
        std::erase(inner, '%');
        bool ok = false;
        const auto channels = parseNumberList(inner, &ok);
        if (!ok || channels.size() != 3) return std::nullopt;
        const double scale = percent ? 100.0 : 255.0;
        return Color{std::clamp(channels[0] / scale, 0.0, 1.0), std::clamp(channels[1] / scale, 0.0, 1.0),
                     std::clamp(channels[2] / scale, 0.0, 1.0)};
    }
    static const std::map<std::string_view, Color> named = {
        {"black", {0, 0, 0}},        {"white", {1, 1, 1}},          {"red", {1, 0, 0}},
        {"green", {0, 128 / 255.0, 0}}, {"blue", {0, 0, 1}},        {"yellow", {1, 1, 0}},
        {"gray", {128 / 255.0, 128 / 255.0, 128 / 255.0}}, {"grey", {128 / 255.0, 128 / 255.0, 128 / 255.0}},
    };
    const auto found = named.find(text);
    if (found == named.end()) return std::nullopt;
    return found->second;
}

// The elements drawn, the ones that hold definitions or nothing visible, and nothing else.
const std::set<std::string_view> shapeElements = {"rect", "circle", "ellipse", "line", "polyline", "polygon", "path"};
const std::set<std::string_view> containerElements = {"svg", "g"};
const std::set<std::string_view> definitionElements = {"defs", "linearGradient", "radialGradient", "stop"};
const std::set<std::string_view> ignoredElements = {"title", "desc", "metadata"};

// Carried through the GLib callbacks. `open` is the chain of elements not yet closed, innermost
// last, pointing into the tree under `root`. `supported` only ever goes from true to false;
// building carries on after that, and parse looks at the flag once at the end.
struct ParseState {
    std::unique_ptr<Node> root;
    std::vector<Node*> open;
    int ignoredDepth = 0;
    bool supported = true;
};

void startElement(GMarkupParseContext*, const char* name, const char** names, const char** values, gpointer data,
                  GError**) {
    auto& state = *static_cast<ParseState*>(data);
    // Counts the depth inside an ignored element, whose children may have any name. For a metadata
    // element holding one child the count goes 1, 2, 1, 0. These elements never enter `open`, so
    // endElement must not pop it for them.
    if (state.ignoredDepth > 0 || ignoredElements.contains(name)) {
        ++state.ignoredDepth;
        return;
    }
    if (!shapeElements.contains(name) && !containerElements.contains(name) && !definitionElements.contains(name)) {
        state.supported = false;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    for (int i = 0; names[i]; ++i) {
        // Links between elements (xlink:href, href) and classes for style sheets are not followed.
        if (std::strcmp(names[i], "class") == 0 || std::strstr(names[i], "href")) state.supported = false;
        node->attributes.emplace(names[i], values[i]);
    }
    Node* raw = node.get();
    // A nested viewport would need its own coordinate system.
    if (!state.open.empty() && node->name == "svg") state.supported = false;
    if (state.open.empty()) {
        if (state.root || node->name != "svg") state.supported = false;
        state.root = std::move(node);
    } else {
        state.open.back()->children.push_back(std::move(node));
    }
    state.open.push_back(raw);
}

void endElement(GMarkupParseContext*, const char*, gpointer data, GError**) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.ignoredDepth > 0) {
        --state.ignoredDepth;
        return;
    }
    if (!state.open.empty()) state.open.pop_back();
}

// Styles

enum class PaintKind { none, color, reference };

struct Paint {
    PaintKind kind = PaintKind::none;
    Color color;
    std::string reference;
};

// The properties in force at one element. The defaults are the initial values of SVG: black fill,
// no stroke, width 1, miter limit 4. Children start from a copy of it, see resolveStyle.
struct Style {
    Paint fill{PaintKind::color, {}, {}};
    Paint stroke;
    double fillOpacity = 1;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    double miterLimit = 4;
    cairo_line_cap_t lineCap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t lineJoin = CAIRO_LINE_JOIN_MITER;
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    Color currentColor;
    double opacity = 1;  // not inherited
    bool displayed = true;
    bool visible = true;
};

std::optional<Paint> parsePaint(std::string_view text, const Style& style) {
    text = trimmed(text);
    if (text == "none" || text == "transparent") return Paint{};
    // The colour is copied now, so `color` has to be set before the paint is read; resolveStyle
    // sees to that for attributes.
    if (text == "currentColor") return Paint{PaintKind::color, style.currentColor, {}};
    if (text.starts_with("url(#") && text.ends_with(")")) {
        return Paint{PaintKind::reference, {}, std::string(text.substr(5, text.size() - 6))};
    }
    if (const auto color = parseColor(text)) return Paint{PaintKind::color, *color, {}};
    return std::nullopt;
}

std::optional<double> parseOpacity(std::string_view text) {
    const auto value = parseLength(text, 1.0);
    if (!value) return std::nullopt;
    return std::clamp(*value, 0.0, 1.0);
}

// Applies one property; false for a value that cannot be read or a property that matters and
// is not drawn.
bool applyProperty(Style& style, std::string_view property, std::string_view value) {
    value = trimmed(value);
    if (value == "inherit") return true;
    if (property == "fill" || property == "stroke") {
        const auto paint = parsePaint(value, style);
        if (!paint) return false;
        (property == "fill" ? style.fill : style.stroke) = *paint;
    } else if (property == "color") {
        const auto color = parseColor(value);
        if (!color) return false;
        style.currentColor = *color;
    } else if (property == "fill-opacity" || property == "stroke-opacity" || property == "opacity") {
        const auto opacity = parseOpacity(value);
        if (!opacity) return false;
        (property == "fill-opacity" ? style.fillOpacity : property == "stroke-opacity" ? style.strokeOpacity
                                                                                       : style.opacity) = *opacity;
    } else if (property == "stroke-width") {
        // No percentage base is given, so a width such as "1%" declines the document; 0 is
        // accepted, and drawNode then leaves the stroke out.
        const auto width = parseLength(value);
        if (!width || *width < 0) return false;
        style.strokeWidth = *width;
    } else if (property == "stroke-miterlimit") {
        const auto limit = parseLength(value);
        if (!limit || *limit < 1) return false;
        style.miterLimit = *limit;
    } else if (property == "stroke-linecap") {
        if (value == "butt") style.lineCap = CAIRO_LINE_CAP_BUTT;
        else if (value == "round") style.lineCap = CAIRO_LINE_CAP_ROUND;
        else if (value == "square") style.lineCap = CAIRO_LINE_CAP_SQUARE;
        else return false;
    } else if (property == "stroke-linejoin") {
        if (value == "miter") style.lineJoin = CAIRO_LINE_JOIN_MITER;
        else if (value == "round") style.lineJoin = CAIRO_LINE_JOIN_ROUND;
        else if (value == "bevel") style.lineJoin = CAIRO_LINE_JOIN_BEVEL;
        else return false;
    } else if (property == "fill-rule" || property == "clip-rule") {
        if (value == "evenodd") style.fillRule = CAIRO_FILL_RULE_EVEN_ODD;
        else if (value == "nonzero") style.fillRule = CAIRO_FILL_RULE_WINDING;
        else return false;
    } else if (property == "display") {
        style.displayed = value != "none";
    } else if (property == "visibility") {
        style.visible = value == "visible";
    } else if (property == "stroke-dasharray" || property == "filter" || property == "mask" ||
               property == "clip-path" || property == "marker-start" || property == "marker-mid" ||
               property == "marker-end" || property == "marker") {
        // These change the picture but are not drawn, so only their "none" is accepted: a dashed
        // stroke declines the document rather than coming out solid.
        return value == "none";
    }
    // Anything else (font properties, stroke-dashoffset, …) does not change what we draw.
    return true;
}

// Calls `apply` with each trimmed name and value of a style attribute and stops at the first
// false. Empty pieces are skipped, so "fill:red;;" is fine, while text without a colon fails. The
// split is at the first colon, so a later one stays in the value.
bool forEachDeclaration(std::string_view declarations, const auto& apply) {
    while (!declarations.empty()) {
        const auto end = declarations.find(';');
        const std::string_view declaration = declarations.substr(0, end);
        // At the last declaration `end` is npos: the substr above takes the rest, but end + 1
        // would wrap to 0 and the loop would never finish, hence the test.
        declarations = end == std::string_view::npos ? std::string_view() : declarations.substr(end + 1);
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            if (!trimmed(declaration).empty()) return false;
            continue;
        }
        if (!apply(trimmed(declaration.substr(0, colon)), trimmed(declaration.substr(colon + 1)))) return false;
    }
    return true;
}

// The parent's style, then the attributes, then the style attribute, so with fill="red" and
// style="fill:blue" blue wins. Geometry attributes pass through applyProperty too, which accepts
// names it does not know. Success depends on this node's own values and not on `parent`, which
// lets drawNode use the result unchecked after checkNode.
std::optional<Style> resolveStyle(const Node& node, const Style& parent) {
    Style style = parent;
    // Opacity applies to an element as a whole in drawNode, so passing it on would fade the
    // children twice. The children of an element that is not displayed are never drawn, so
    // `displayed` can start afresh.
    style.opacity = 1;
    style.displayed = true;
    const auto apply = [&style](std::string_view property, std::string_view value) {
        return applyProperty(style, property, value);
    };
    // "color" first, so currentColor in the same element sees it.
    if (const auto* color = node.attribute("color"); color && !apply("color", *color)) return std::nullopt;
    for (const auto& [name, value] : node.attributes) {
        if (name == "style" || name == "color") continue;
        if (!apply(name, value)) return std::nullopt;
    }
    if (const auto* declarations = node.attribute("style"); declarations && !forEachDeclaration(*declarations, apply)) {
        return std::nullopt;
    }
    return style;
}

// Folds the list into one matrix, or gives nullopt for an unknown name or a wrong number of
// values. Empty text gives the identity.
std::optional<cairo_matrix_t> parseTransform(std::string_view text) {
    cairo_matrix_t result;
    cairo_matrix_init_identity(&result);
    text = trimmed(text);
    while (!text.empty()) {
        const auto open = text.find('(');
        const auto close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
        const std::string_view name = trimmed(text.substr(0, open));
        bool ok = false;
        const auto v = parseNumberList(text.substr(open + 1, close - open - 1), &ok);
        if (!ok) return std::nullopt;
        cairo_matrix_t step;
        if (name == "matrix" && v.size() == 6) {
            // SVG's a b c d e f are already in cairo's order: xx, yx, xy, yy, x0, y0.
            cairo_matrix_init(&step, v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
            cairo_matrix_init_translate(&step, v[0], v.size() == 2 ? v[1] : 0);
        } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
            cairo_matrix_init_scale(&step, v[0], v.size() == 2 ? v[1] : v[0]);
        } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
            const double cx = v.size() == 3 ? v[1] : 0;
            const double cy = v.size() == 3 ? v[2] : 0;
            // Read from the bottom: a point is moved so that the centre is at the origin, turned,
            // then moved back, since cairo_matrix_translate and cairo_matrix_rotate put the new
            // step before the ones already there.
            cairo_matrix_init_translate(&step, cx, cy);
            cairo_matrix_rotate(&step, v[0] * pi / 180);
            cairo_matrix_translate(&step, -cx, -cy);
        } else if ((name == "skewX" || name == "skewY") && v.size() == 1) {
            const double t = std::tan(v[0] * pi / 180);
            // The tangent goes to xy for skewX and to yx for skewY; at 45 degrees skewX gives x' =
            // x + y.
            cairo_matrix_init(&step, 1, name == "skewY" ? t : 0, name == "skewX" ? t : 0, 1, 0, 0);
        } else {
            return std::nullopt;
        }
        // Transforms in a list apply from the right: the last one acts on the element first.
        cairo_matrix_t combined;
        // Cairo applies the first operand first. For "translate(10) scale(2)" the point x = 1 is
        // scaled to 2, then moved to 12; swapping the operands would give 22.
        cairo_matrix_multiply(&combined, &step, &result);
        result = combined;
        text = trimmed(text.substr(close + 1));
        if (!text.empty() && text.front() == ',') text = trimmed(text.substr(1));
    }
    return result;
}

// Geometry

double lengthOr(const Node& node, std::string_view key, double fallback, bool* ok) {
    // `ok` is only ever cleared, so one flag can collect the lengths of a whole shape. A missing
    // attribute takes the fallback and is no error; a bad one is. No percentage base is given, so
    // percentages fail here.
    const auto* text = node.attribute(key);
    if (!text) return fallback;
    const auto value = parseLength(*text);
    if (!value) *ok = false;
    return value.value_or(fallback);
}

// Adds an arc of an ellipse by drawing a unit circle under a scaled matrix. Neither radius may be
// 0, because cairo puts a context with a singular matrix into an error state. The matrix goes back
// before anything is stroked, so the pen is not stretched; the path points are already fixed.
// cairo_arc also joins the arc to the current point by a line, which gives the rounded rectangle
// its straight sides.
void ellipticalCorner(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_set_matrix(cr, &saved);
}

// Builds the element's outline as the current path; false for malformed geometry.
bool appendShape(cairo_t* cr, const Node& node) {
    bool ok = true;
    const std::string& name = node.name;
    if (name == "rect") {
        const double x = lengthOr(node, "x", 0, &ok), y = lengthOr(node, "y", 0, &ok);
        const double width = lengthOr(node, "width", 0, &ok), height = lengthOr(node, "height", 0, &ok);
        // -1 marks a radius that is not given: it then takes the other one's value, and with
        // neither given both end at 0, which draws square corners.
        double rx = lengthOr(node, "rx", -1, &ok), ry = lengthOr(node, "ry", -1, &ok);
        if (rx < 0) rx = ry;
        if (ry < 0) ry = rx;
        rx = std::clamp(rx, 0.0, width / 2);
        ry = std::clamp(ry, 0.0, height / 2);
        if (width <= 0 || height <= 0) return ok;
        if (rx == 0 || ry == 0) {
            cairo_rectangle(cr, x, y, width, height);
        } else {
            // Starts without a current point, so no line leads into the first corner. The corners
            // then run clockwise from the top right, with y pointing down.
            cairo_new_sub_path(cr);
            ellipticalCorner(cr, x + width - rx, y + ry, rx, ry, -pi / 2, 0);
            ellipticalCorner(cr, x + width - rx, y + height - ry, rx, ry, 0, pi / 2);
            ellipticalCorner(cr, x + rx, y + height - ry, rx, ry, pi / 2, pi);
            ellipticalCorner(cr, x + rx, y + ry, rx, ry, pi, 3 * pi / 2);
            cairo_close_path(cr);
        }
    } else if (name == "circle" || name == "ellipse") {
        const double cx = lengthOr(node, "cx", 0, &ok), cy = lengthOr(node, "cy", 0, &ok);
        const double rx = lengthOr(node, name == "circle" ? "r" : "rx", 0, &ok);
        const double ry = name == "circle" ? rx : lengthOr(node, "ry", 0, &ok);
        if (rx <= 0 || ry <= 0) return ok;
        cairo_new_sub_path(cr);
        ellipticalCorner(cr, cx, cy, rx, ry, 0, 2 * pi);
        cairo_close_path(cr);
    } else if (name == "line") {
        cairo_move_to(cr, lengthOr(node, "x1", 0, &ok), lengthOr(node, "y1", 0, &ok));
        cairo_line_to(cr, lengthOr(node, "x2", 0, &ok), lengthOr(node, "y2", 0, &ok));
    } else if (name == "polyline" || name == "polygon") {
        const auto* points = node.attribute("points");
        if (!points) return true;
        const auto v = parseNumberList(*points, &ok);
        // Takes the numbers in pairs and ignores an odd one at the end: "0,0 10,0 10" gives two
        // points.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            if (i == 0) cairo_move_to(cr, v[i], v[i + 1]);
            else cairo_line_to(cr, v[i], v[i + 1]);
        }
        if (name == "polygon" && v.size() >= 2) cairo_close_path(cr);
    } else if (name == "path") {
        const auto* data = node.attribute("d");
        if (data && !appendSvgPath(cr, *data)) return false;
    }
    return ok;
}

// Checks

struct Definitions {
    // Pointers into the node tree, so this must not outlive it; parse and draw each build their
    // own.
    std::map<std::string, const Node*, std::less<>> gradients;
};

bool collectDefinitions(const Node& node, Definitions& definitions) {
    if (node.name == "linearGradient" || node.name == "radialGradient") {
        // Gradients are collected wherever they stand, and before checkNode runs, so a shape may
        // refer to one that comes later. emplace keeps the first of two with the same id.
        if (const auto* id = node.attribute("id")) definitions.gradients.emplace(*id, &node);
    }
    for (const auto& child : node.children) {
        if (!collectDefinitions(*child, definitions)) return false;
    }
    return true;
}

// Decides whether the tree can be drawn. drawNode dereferences resolveStyle and parseTransform and
// calls gradients.at without testing, which holds only because the nodes passed here first. A new
// unchecked use there needs its test here. Hidden elements and those inside defs are checked as
// well.
bool checkNode(const Node& node, const Style& parent, const Definitions& definitions, cairo_t* scratch) {
    const auto style = resolveStyle(node, parent);
    if (!style) return false;
    for (const Paint* paint : {&style->fill, &style->stroke}) {
        if (paint->kind == PaintKind::reference && !definitions.gradients.contains(paint->reference)) return false;
    }
    if (const auto* transform = node.attribute("transform"); transform && !parseTransform(*transform)) return false;
    if (node.name == "linearGradient" || node.name == "radialGradient") {
        if (const auto* units = node.attribute("gradientUnits");
            units && *units != "objectBoundingBox" && *units != "userSpaceOnUse") {
            return false;
        }
        if (const auto* transform = node.attribute("gradientTransform"); transform && !parseTransform(*transform)) {
            return false;
        }
        for (const auto& stop : node.children) {
            if (stop->name != "stop") return false;
        }
    }
    if (shapeElements.contains(node.name)) {
        // Only builds the path to see whether it can be read; nothing is painted, so a surface of
        // one pixel is enough. cairo_new_path drops the shape before it.
        cairo_new_path(scratch);
        if (!appendShape(scratch, node)) return false;
    }
    if (node.name == "svg" && node.attribute("preserveAspectRatio")) {
        const std::string_view value = trimmed(*node.attribute("preserveAspectRatio"));
        // draw knows only stretching and a centred fit, so other alignments and "slice" are
        // declined.
        if (value != "none" && value != "xMidYMid" && value != "xMidYMid meet") return false;
    }
    for (const auto& child : node.children) {
        if (!checkNode(*child, *style, definitions, scratch)) return false;
    }
    return true;
}

// Drawing

cairo_pattern_t* gradientPattern(const Node& gradient, const Style& elementStyle, cairo_t* cr) {
    // Needs the element's outline as the current path on `cr`, for its bounding box. The caller
    // owns the returned pattern; null means there is nothing to paint. Without gradientUnits the
    // coordinates are fractions of the box.
    const bool boundingBox = !gradient.attribute("gradientUnits") || *gradient.attribute("gradientUnits") != "userSpaceOnUse";
    const std::optional<double> unit = boundingBox ? std::optional<double>(1.0) : std::nullopt;
    const auto coordinate = [&](std::string_view key, double fallback) {
        const auto* text = gradient.attribute(key);
        return text ? parseLength(*text, unit.value_or(1.0)).value_or(fallback) : fallback;
    };
    cairo_pattern_t* pattern = nullptr;
    if (gradient.name == "linearGradient") {
        pattern = cairo_pattern_create_linear(coordinate("x1", 0), coordinate("y1", 0), coordinate("x2", 1),
                                              coordinate("y2", 0));
    } else {
        const double cx = coordinate("cx", 0.5), cy = coordinate("cy", 0.5);
        // Runs from a circle of radius 0 at the focus to the one of radius `r` at the centre; the
        // focus is the centre unless fx or fy moves it.
        pattern = cairo_pattern_create_radial(coordinate("fx", cx), coordinate("fy", cy), 0, cx, cy, coordinate("r", 0.5));
    }
    for (const auto& stop : gradient.children) {
        Style stopStyle = elementStyle;
        // checkNode does not test stop colours, opacities or offsets, so unreadable ones are
        // settled here: the colour stays black, or what was set before, the opacity becomes 1 and
        // the offset 0.
        double stopOpacity = 1;
        Color stopColor;
        const auto apply = [&](std::string_view property, std::string_view value) {
            if (property == "stop-color") {
                if (trimmed(value) == "currentColor") stopColor = stopStyle.currentColor;
                else if (const auto color = parseColor(value)) stopColor = *color;
            } else if (property == "stop-opacity") {
                stopOpacity = parseOpacity(value).value_or(1);
            }
            return true;
        };
        for (const auto& [name, value] : stop->attributes) apply(name, value);
        // Comes after the attributes, so that a declaration wins. `apply` never returns false, so
        // no declaration ends the walk early.
        if (const auto* declarations = stop->attribute("style")) forEachDeclaration(*declarations, apply);
        const auto* offsetText = stop->attribute("offset");
        const double offset = std::clamp(offsetText ? parseLength(*offsetText, 1.0).value_or(0) : 0.0, 0.0, 1.0);
        cairo_pattern_add_color_stop_rgba(pattern, offset, stopColor.red, stopColor.green, stopColor.blue, stopOpacity);
    }
    if (const auto* spread = gradient.attribute("spreadMethod")) {
        cairo_pattern_set_extend(pattern, *spread == "reflect" ? CAIRO_EXTEND_REFLECT
                                          : *spread == "repeat" ? CAIRO_EXTEND_REPEAT
                                                                : CAIRO_EXTEND_PAD);
    } else {
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    }

    // The pattern's matrix maps user space to gradient space: the inverse of the gradient's
    // transform followed by the bounding box's.
    cairo_matrix_t toUser;
    cairo_matrix_init_identity(&toUser);
    if (const auto* transform = gradient.attribute("gradientTransform")) toUser = parseTransform(*transform).value_or(toUser);
    if (boundingBox) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The extents are in user space and leave out the stroke width. A horizontal line has a
        // box of height 0, which no gradient can be stretched over.
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        if (x2 - x1 <= 0 || y2 - y1 <= 0) {
            cairo_pattern_destroy(pattern);
            return nullptr;
        }
        cairo_matrix_t box;
        cairo_matrix_init(&box, x2 - x1, 0, 0, y2 - y1, x1, y1);
        cairo_matrix_t combined;
        // Gradient transform first, then the box. For a box from x = 10 to 30, gradient x 0.5
        // lands at 0.5 * 20 + 10 = 20; the inverse below takes 20 back to 0.5.
        cairo_matrix_multiply(&combined, &toUser, &box);
        toUser = combined;
    }
    if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    cairo_pattern_set_matrix(pattern, &toUser);
    return pattern;
}

void fillOrStroke(cairo_t* cr, bool stroke, const Paint& paint, double opacity, const Style& style,
                  const Definitions& definitions) {
    // A solid colour takes the opacity in its alpha; only a gradient needs the detour through a
    // group, and only below 1.
    const bool gradientWithOpacity = paint.kind == PaintKind::reference && opacity < 1;
    if (gradientWithOpacity) cairo_push_group(cr);
    if (paint.kind == PaintKind::reference) {
        cairo_pattern_t* pattern = gradientPattern(*definitions.gradients.at(paint.reference), style, cr);
        if (pattern) {
            cairo_set_source(cr, pattern);
            // cairo_set_source holds its own reference, so this only gives up ours.
            cairo_pattern_destroy(pattern);
        } else {
            // A transparent source paints nothing, and the code still reaches the pop that matches
            // the push.
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        }
    } else {
        cairo_set_source_rgba(cr, paint.color.red, paint.color.green, paint.color.blue, opacity);
    }
    // The path must survive: after a fill, the stroke uses it again, both as outline and for the
    // bounding box of its gradient.
    if (stroke) cairo_stroke_preserve(cr);
    else cairo_fill_preserve(cr);
    if (gradientWithOpacity) {
        // A gradient's stops have their own opacity, which the paint's opacity scales.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
}

void drawNode(cairo_t* cr, const Node& node, const Style& parent, const Definitions& definitions) {
    if (definitionElements.contains(node.name)) return;
    const Style style = *resolveStyle(node, parent);
    // Leaves the whole subtree out, and returns before cairo_save so that save and restore stay
    // paired.
    if (!style.displayed) return;
    cairo_save(cr);
    if (const auto* transform = node.attribute("transform")) {
        const cairo_matrix_t matrix = *parseTransform(*transform);
        cairo_transform(cr, &matrix);
    }
    const bool grouped = style.opacity < 1;
    // Everything below is drawn into a group first and faded once as a whole. Where two opaque
    // shapes of a group with opacity 0.5 overlap, the lower one does not show through the upper.
    if (grouped) cairo_push_group(cr);
    if (shapeElements.contains(node.name)) {
        // Tested only for shapes: a hidden group is still walked, because a child may set
        // visibility back to visible.
        if (style.visible) {
            cairo_new_path(cr);
            appendShape(cr, node);
            cairo_set_fill_rule(cr, style.fillRule);
            const bool fills = style.fill.kind != PaintKind::none && style.fillOpacity > 0 && node.name != "line";
            const bool strokes = style.stroke.kind != PaintKind::none && style.strokeOpacity > 0 && style.strokeWidth > 0;
            if (fills) fillOrStroke(cr, false, style.fill, style.fillOpacity, style, definitions);
            if (strokes) {
                cairo_set_line_width(cr, style.strokeWidth);
                cairo_set_line_cap(cr, style.lineCap);
                cairo_set_line_join(cr, style.lineJoin);
                cairo_set_miter_limit(cr, style.miterLimit);
                fillOrStroke(cr, true, style.stroke, style.strokeOpacity, style, definitions);
            }
            // cairo_restore does not bring back the earlier path, so the outline is dropped by
            // hand.
            cairo_new_path(cr);
        }
    } else {
        for (const auto& child : node.children) drawNode(cr, *child, style, definitions);
    }
    if (grouped) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, style.opacity);
    }
    cairo_restore(cr);
}

struct Viewport {
    double x = 0, y = 0, width = 0, height = 0;
};

// The document's own coordinate area. A viewBox wins over width and height, and a bad one is not
// replaced by them. Without one both lengths must be positive numbers; "100%" fails, as there is
// nothing to measure it against.
std::optional<Viewport> viewportOf(const Node& root) {
    if (const auto* viewBox = root.attribute("viewBox")) {
        bool ok = false;
        const auto v = parseNumberList(*viewBox, &ok);
        if (!ok || v.size() != 4 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
        return Viewport{v[0], v[1], v[2], v[3]};
    }
    const auto* width = root.attribute("width");
    const auto* height = root.attribute("height");
    if (!width || !height) return std::nullopt;
    const auto w = parseLength(*width);
    const auto h = parseLength(*height);
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return Viewport{0, 0, *w, *h};
}

} // namespace

SimpleSvgDocument::SimpleSvgDocument(std::unique_ptr<Node> root) : root_(std::move(root)) {}
SimpleSvgDocument::~SimpleSvgDocument() = default;

std::unique_ptr<SimpleSvgDocument> SimpleSvgDocument::parse(std::string_view text) {
    const auto start = text.find('<');
    if (start == std::string_view::npos || text.find("<svg") == std::string_view::npos) return nullptr;
    ParseState state;
    GMarkupParser parser{startElement, endElement, nullptr, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &state, nullptr);
    // Stops at the first syntax error; end_parse then also fails on elements left open. `state`
    // must outlive the context, whose callbacks write to it.
    const bool parsed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), nullptr) &&
                        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    if (!parsed || !state.supported || !state.root || !viewportOf(*state.root)) return nullptr;

    // Beside a viewBox these lengths are not used, as draw is given its size, so here "100%"
    // passes and only unreadable text is declined.
    for (const char* key : {"width", "height"}) {
        if (const auto* length = state.root->attribute(key); length && !parseLength(*length, 1.0)) return nullptr;
    }
    Definitions definitions;
    collectDefinitions(*state.root, definitions);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* scratch = cairo_create(surface);
    const bool drawable = checkNode(*state.root, Style{}, definitions, scratch);
    cairo_destroy(scratch);
    cairo_surface_destroy(surface);
    if (!drawable) return nullptr;
    return std::unique_ptr<SimpleSvgDocument>(new SimpleSvgDocument(std::move(state.root)));
}

void SimpleSvgDocument::draw(cairo_t* cr, double width, double height) const {
    // Not empty: parse returned a document only after this same call succeeded on the same tree.
    const Viewport viewport = *viewportOf(*root_);
    cairo_save(cr);
    const auto* aspect = root_->attribute("preserveAspectRatio");
    if (aspect && trimmed(*aspect) == "none") {
        cairo_scale(cr, width / viewport.width, height / viewport.height);
    } else {
        // The smaller ratio fits the whole viewport in, and the space left over is split evenly. A
        // 24 by 24 viewport in 48 by 96 gets scale min(2, 4) = 2 and moves by 0 and (96 - 48) / 2
        // = 24.
        const double scale = std::min(width / viewport.width, height / viewport.height);
        cairo_translate(cr, (width - viewport.width * scale) / 2, (height - viewport.height * scale) / 2);
        cairo_scale(cr, scale, scale);
    }
    // Brings the viewBox's corner to the origin; coming last, it acts first on each point, in
    // viewport units.
    cairo_translate(cr, -viewport.x, -viewport.y);
    cairo_rectangle(cr, viewport.x, viewport.y, viewport.width, viewport.height);
    // Cuts off what reaches beyond the viewport, which would otherwise spill outside the given
    // size. The restore at the end lifts the clip.
    cairo_clip(cr);
    Definitions definitions;
    collectDefinitions(*root_, definitions);
    for (const auto& child : root_->children) drawNode(cr, *child, Style{}, definitions);
    cairo_restore(cr);
}

} // namespace kestrova::platform::gtk

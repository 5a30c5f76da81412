// SVG path data turned into a cairo path.
// [X] quadratic curves drawn as the equivalent cubic curves, as cairo has no quadratic segment
// [X] arcs converted from SVG's endpoint form to cairo's centre form
#include "platform/gtk/SvgPathData.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace kestrova::platform::gtk {
namespace {

// Reads path data from left to right. Each reader skips separators first and passes a token only
// when it accepts it. The text is viewed, not copied, so it must outlive the scanner.
class PathScanner {
public:
    explicit PathScanner(std::string_view text) : text_(text) {}

    void skipSeparators() {
        // The cast matters: a negative char, as in UTF-8 text, is undefined behaviour for isspace.
        while (position_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[position_])) || text_[position_] == ','))
            ++position_;
    }
    bool atEnd() {
        skipSeparators();
        return position_ >= text_.size();
    }
    // Looks at the first character only. A lone "-" passes here and then fails in number().
    bool nextIsNumber() {
        skipSeparators();
        if (position_ >= text_.size()) return false;
        const char c = text_[position_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    std::optional<char> command() {
        skipSeparators();
        // Any letter is accepted; appendSvgPath rejects those it does not know.
        if (position_ >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[position_]))) return std::nullopt;
        return text_[position_++];
    }
    std::optional<double> number() {
        skipSeparators();
        // from_chars reads no leading '+', and stops a number at a second '.' as SVG wants.
        std::size_t start = position_;
        if (start < text_.size() && text_[start] == '+') ++start;
        double value = 0;
        const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + text_.size(), value);
        // from_chars also accepts "inf" and "nan", which must not reach cairo as coordinates.
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        position_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }
    // Arc flags are single digits that may touch the next number ("a1 1 0 0110 10").
    std::optional<bool> flag() {
        skipSeparators();
        if (position_ >= text_.size() || (text_[position_] != '0' && text_[position_] != '1')) return std::nullopt;
        // Takes exactly one character. number() would swallow "0110" whole instead of giving the
        // flags 0 and 1 and then the number 10.
        return text_[position_++] == '1';
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

constexpr double pi = 3.14159265358979323846;

// The signed angle from u to v, from -pi to pi, by their cross and dot products, so neither needs
// unit length. From (1, 0) to (0, 1) it is pi/2.
double angleBetween(double ux, double uy, double vx, double vy) {
    const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return angle;
}

// SVG's arc, given by its end points, converted to a centre and two angles, as SVG's
// implementation notes do it.
void appendArc(cairo_t* cr, double x1, double y1, double rx, double ry, double rotationDegrees, bool largeArc,
               bool sweep, double x2, double y2) {
    // With equal end points no single ellipse is determined, and SVG draws nothing.
    if (x1 == x2 && y1 == y2) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero radius means a straight line in SVG. It would also divide by zero below and give
    // cairo a scale it cannot invert.
    if (rx == 0 || ry == 0) {
        cairo_line_to(cr, x2, y2);
        return;
    }
    const double phi = rotationDegrees * pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned back by phi, so that the ellipse's axes lie along x and y and its
    // centre can be found without the tilt.
    const double dx = (x1 - x2) / 2;
    const double dy = (y1 - y2) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the endpoints grow just enough to reach them.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // For a chord of 10 and both radii 2, lambda is 25 / 4 = 6.25, so the radii grow by 2.5 to 5,
    // half the chord.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // The quotient equals 1 / lambda - 1. It is 0 once the radii have grown, and rounding may push
    // it just below, hence the clamp before the root.
    double factor = denominator == 0 ? 0 : std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses pass through both points, with centres on opposite sides of the chord; the
    // flags choose one. From (10, 0) to (0, 10) with radii 10 and sweep set, the small arc has its
    // centre at (0, 0) and the large one at (10, 10).
    if (largeArc == sweep) factor = -factor;
    const double cxp = factor * rx * y1p / ry;
    const double cyp = -factor * ry * x1p / rx;
    // Turns the centre back by phi and moves it from the chord's midpoint to its real place.
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
    const double startAngle = angleBetween(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angleBetween((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // angleBetween gives the shorter way round, so a full turn is added or taken off when its sign
    // disagrees with sweep. The large arc of the example above measures -pi/2 and becomes 3 pi/2.
    if (!sweep && delta > 0) delta -= 2 * pi;
    if (sweep && delta < 0) delta += 2 * pi;

    // cairo draws circular arcs; the ellipse is a unit circle under a scale and a rotation.
    cairo_matrix_t saved;
    // cairo transforms points as they are added, so the arc keeps its shape when the matrix is put
    // back, and a later stroke is not stretched by the radii.
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, phi);
    cairo_scale(cr, rx, ry);
    if (sweep) cairo_arc(cr, 0, 0, 1, startAngle, startAngle + delta);
    else cairo_arc_negative(cr, 0, 0, 1, startAngle, startAngle + delta);
    cairo_set_matrix(cr, &saved);
}

} // namespace

// Appends the path to whatever cr already holds, and returns false at the first thing it cannot
// read. Segments added before that stay in cr's path. Empty data adds nothing and returns true.
bool appendSvgPath(cairo_t* cr, std::string_view data) {
    PathScanner scanner(data);
    double x = 0, y = 0;              // the current point
    double startX = 0, startY = 0;    // where the subpath began
    double controlX = 0, controlY = 0; // the last control point, for the smooth curves
    char previous = 0;
    // Kept between rounds, so that numbers without a letter repeat the last command.
    char current = 0;
    while (!scanner.atEnd()) {
        if (const auto next = scanner.command()) {
            current = *next;
        } else if (current == 0 || !scanner.nextIsNumber()) {
            return false;
        } else if (current == 'M') {
            // "M1 1 2 2" moves to (1, 1) and draws a line to (2, 2); with "m" the line ends at (3,
            // 3).
            current = 'L'; // Coordinates after a moveto's first pair are linetos.
        } else if (current == 'm') {
            current = 'l';
        } else if (current == 'Z' || current == 'z') {
            // Closing takes no numbers, so repeating it would never move the scanner on and the
            // loop would not end.
            return false;
        }
        const bool relative = std::islower(static_cast<unsigned char>(current)) != 0;
        // Relative coordinates all count from the point where the command began, so the base is
        // fixed before x and y change.
        const double baseX = relative ? x : 0;
        const double baseY = relative ? y : 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(current)));
        const auto read = [&](int count, double* values) {
            for (int i = 0; i < count; ++i) {
                const auto value = scanner.number();
                if (!value) return false;
                values[i] = *value;
            }
            return true;
        };
        double v[7];
        switch (upper) {
        case 'M':
            if (!read(2, v)) return false;
            x = baseX + v[0];
            y = baseY + v[1];
            cairo_move_to(cr, x, y);
            // Remembered for Z, which returns here.
            startX = x;
            startY = y;
            break;
        case 'L':
            if (!read(2, v)) return false;
            x = baseX + v[0];
            y = baseY + v[1];
            cairo_line_to(cr, x, y);
            break;
        case 'H':
            if (!read(1, v)) return false;
            x = baseX + v[0];
            cairo_line_to(cr, x, y);
            break;
        case 'V':
            if (!read(1, v)) return false;
            y = (relative ? y : 0) + v[0];
            cairo_line_to(cr, x, y);
            break;
        case 'C':
            if (!read(6, v)) return false;
            cairo_curve_to(cr, baseX + v[0], baseY + v[1], baseX + v[2], baseY + v[3], baseX + v[4], baseY + v[5]);
            controlX = baseX + v[2];
            controlY = baseY + v[3];
            x = baseX + v[4];
            y = baseY + v[5];
            break;
        case 'S': {
            if (!read(4, v)) return false;
            // The control point is mirrored through the current point only after another cubic
            // curve; otherwise it is stale and the current point serves instead. With x at 10 and
            // the last control at 8, the new one is at 12.
            const bool follows = previous == 'C' || previous == 'S';
            const double c1x = follows ? 2 * x - controlX : x;
            const double c1y = follows ? 2 * y - controlY : y;
            cairo_curve_to(cr, c1x, c1y, baseX + v[0], baseY + v[1], baseX + v[2], baseY + v[3]);
            controlX = baseX + v[0];
            controlY = baseY + v[1];
            x = baseX + v[2];
            y = baseY + v[3];
            break;
        }
        case 'Q':
        case 'T': {
            double qx = 0, qy = 0;
            if (upper == 'Q') {
                if (!read(4, v)) return false;
                qx = baseX + v[0];
                qy = baseY + v[1];
                // Moves the end point to where T reads its own, so both share the code below.
                v[0] = v[2];
                v[1] = v[3];
            } else {
                if (!read(2, v)) return false;
                const bool follows = previous == 'Q' || previous == 'T';
                qx = follows ? 2 * x - controlX : x;
                qy = follows ? 2 * y - controlY : y;
            }
            const double endX = baseX + v[0];
            const double endY = baseY + v[1];
            // Each cubic control point lies two thirds of the way from an end to the quadratic
            // one. For 0, 3 and 6 along one axis they are 2 and 4.
            cairo_curve_to(cr, x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), endX + 2.0 / 3 * (qx - endX),
                           endY + 2.0 / 3 * (qy - endY), endX, endY);
            // The quadratic control point is kept, not the cubic ones, since a following T mirrors
            // it.
            controlX = qx;
            controlY = qy;
            x = endX;
            y = endY;
            break;
        }
        case 'A': {
            // Radii and rotation come as numbers, then the two flags, then the end point into v[3]
            // and v[4]. The flags need their own reader, so one read of all seven would not do.
            if (!read(3, v)) return false;
            const auto largeArc = scanner.flag();
            const auto sweep = scanner.flag();
            if (!largeArc || !sweep || !read(2, v + 3)) return false;
            const double endX = baseX + v[3];
            const double endY = baseY + v[4];
            // Without a current point, the line appendArc draws for a zero radius would only move
            // to its end.
            if (!cairo_has_current_point(cr)) cairo_move_to(cr, x, y);
            appendArc(cr, x, y, v[0], v[1], v[2], *largeArc, *sweep, endX, endY);
            x = endX;
            y = endY;
            break;
        }
        case 'Z':
            cairo_close_path(cr);
            // A relative command after Z counts from the subpath's start: "M5 5h10zl0 3" ends at
            // (5, 8).
            x = startX;
            y = startY;
            break;
        default:
            return false;
        }
        // Stored in upper case, so S and T follow relative and absolute curves alike.
        previous = upper;
    }
    return true;
}

} // namespace kestrova::platform::gtk

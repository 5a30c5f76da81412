// How the view model's layout becomes GTK's box layout: alignment, margins and size requests, every
// constant at the desktop's text scale before it is rounded to pixels. Only the constraints that
// these can express are understood (see ../Honoured.md); any other one is refused as a programming
// error, never dropped.
#pragma once

#include "platform/view/LayoutConstraint.h"
#include "platform/view/StackView.h"
#include "platform/view/View.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::layout {

enum class AxisAlignment { fill, start, center, end };

// A view's place along one axis of its container: how it is aligned in the space left between
// the two margins.
struct AxisPlacement {
    AxisAlignment alignment = AxisAlignment::fill;
    int marginStart = 0;
    int marginEnd = 0;
    friend bool operator==(const AxisPlacement&, const AxisPlacement&) = default;
};

struct Placement {
    AxisPlacement horizontal;
    AxisPlacement vertical;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The size constraints that a view has on its own, without a second item.
struct SizeRequest {
    std::optional<int> width;        // == constant, or >= constant as a minimum
    std::optional<int> height;
    std::optional<int> maximumWidth; // <= constant
    friend bool operator==(const SizeRequest&, const SizeRequest&) = default;
};

// Each function takes the model's points to pixels at `scale` pixels per point: 1 at the
// desktop's standard text size, more where the desktop enlarges text.

// Why the box layout cannot express a constraint that `holder` holds (is the first item of), or
// nothing when it can. A constraint whose second view has gone constrains nothing and is fine.
std::optional<std::string> whyInexpressible(const LayoutConstraint& constraint, const View& holder);

// The placement that the active constraints between the view and its container ask for. Either
// item of a constraint may be the view. Both functions end the process (programmingError) on a
// constraint of the view's that whyInexpressible refuses: a layout that silently lost one of its
// constraints would put a view somewhere no test looks.
Placement placementInContainer(const View& view, const View& container, double scale = 1);

SizeRequest sizeRequestOf(const View& view, double scale = 1);

// The space before each arranged view along the stack's axis: the spacing after the previous
// visible view, and nothing for the first visible view or a hidden one.
std::vector<int> leadingSpacings(const StackView& stack, double scale = 1);

} // namespace kestrova::platform::layout

#pragma once

#include "platform/view/View.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::platform {

enum class Orientation { horizontal, vertical };
// The cross-axis alignment of the arranged views.
enum class StackAlignment { centerX, centerY };

// Arranges its views in a row or a column, centred across it, with a spacing between neighbours,
// which can be set per view. A hidden arranged view is detached: it takes no room and no spacing.
class StackView final : public View {
public:
    static std::shared_ptr<StackView> stackViewWithViews(std::vector<std::shared_ptr<View>> views);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return subviews(); }

    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation orientation) { orientation_ = orientation; }
    // Accepted and dropped (platform/view/README.md).
    void setAlignment(StackAlignment) {}
    double spacing() const { return spacing_; }
    void setSpacing(double spacing) { spacing_ = spacing; }

    void setCustomSpacing(double spacing, const View& afterView);
    // The custom spacing after the view, when one was set.
    std::optional<double> customSpacingAfterView(const View& view) const;
    // The spacing that follows the view: its custom spacing or the stack's spacing.
    double spacingAfter(const View& view) const { return customSpacingAfterView(view).value_or(spacing_); }

private:
    StackView() = default;

    Orientation orientation_ = Orientation::horizontal;
    double spacing_ = 8;
    std::map<const View*, double> customSpacing_;
};

} // namespace kestrova::platform

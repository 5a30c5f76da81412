#pragma once

#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

// A view that draws the window's translucent material behind its subviews, as a window's
// content view.
class VisualEffectView final : public View {
public:
    static std::shared_ptr<VisualEffectView> make() { return std::shared_ptr<VisualEffectView>(new VisualEffectView); }

private:
    VisualEffectView() = default;
};

} // namespace kestrova::platform

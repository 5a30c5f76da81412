#pragma once

#include "platform/view/Geometry.h"
#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

enum class VisualEffectMaterial { underWindowBackground };
enum class VisualEffectBlendingMode { behindWindow };
enum class VisualEffectState { active };

// A view that draws the window's translucent material behind its subviews, as a window's
// content view.
class VisualEffectView final : public View {
public:
    // The frame is accepted and dropped (platform/view/README.md).
    static std::shared_ptr<VisualEffectView> make(Rect) {
        return std::shared_ptr<VisualEffectView>(new VisualEffectView);
    }

    // Accepted and dropped (platform/view/README.md).
    void setMaterial(VisualEffectMaterial) {}
    void setBlendingMode(VisualEffectBlendingMode) {}
    void setState(VisualEffectState) {}

private:
    VisualEffectView() = default;
};

} // namespace kestrova::platform

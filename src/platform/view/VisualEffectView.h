/*
 * Carries the material, blending mode and activity state of a translucent background. The setters
 * only store their value and send no notification, so a backend has to read the settings from the
 * view itself.
 */
#pragma once

#include "platform/view/View.h"

#include <memory>

namespace kestrova::platform {

enum class VisualEffectMaterial { underWindowBackground = 21 };
enum class VisualEffectBlendingMode { behindWindow = 0, withinWindow = 1 };
enum class VisualEffectState { followsWindowActiveState = 0, active = 1, inactive = 2 };

// A view that draws the system's translucent window material behind its subviews.
class VisualEffectView final : public View {
public:
    // The frame is the only setting taken here; the others start from the defaults below.
    static std::shared_ptr<VisualEffectView> make(Rect frame);

    VisualEffectMaterial material() const { return material_; }
    void setMaterial(VisualEffectMaterial material) { material_ = material; }
    VisualEffectBlendingMode blendingMode() const { return blendingMode_; }
    void setBlendingMode(VisualEffectBlendingMode mode) { blendingMode_ = mode; }
    VisualEffectState state() const { return state_; }
    void setState(VisualEffectState state) { state_ = state; }

private:
    // Sets no accessibility role, so the role stays unknown until a caller sets one.
    VisualEffectView() = default;
    VisualEffectMaterial material_ = VisualEffectMaterial::underWindowBackground;
    VisualEffectBlendingMode blendingMode_ = VisualEffectBlendingMode::behindWindow;
    VisualEffectState state_ = VisualEffectState::followsWindowActiveState;
};

} // namespace kestrova::platform

/*
 * Records each change in the window and then tells its peer, so the peer reads the new state when
 * it is called. The animator instead hands an alpha change to the animation group whose body is
 * running, if there is one.
 */
#include "platform/view/Window.h"

#include "platform/view/AnimationContext.h"

namespace kestrova::platform {

Window::Window(Rect contentRect, std::unique_ptr<WindowPeer> peer) : contentRect_(contentRect), peer_(std::move(peer)) {}

void Window::setAlphaValue(double alpha) {
    alphaValue_ = alpha;
    peer_->alphaDidChange(*this);
}

void Window::center() {
    centered_ = true;
    peer_->center(*this);
}

void Window::makeKeyAndOrderFront() {
    visible_ = true;
    key_ = true;
    peer_->orderFront(*this);
}

void WindowAnimator::setAlphaValue(double alpha) {
    if (AnimationGroup* group = AnimationContext::currentGroup()) {
        // The window's alpha stays as it is for now; the group's timers change it later.
        group->animateAlpha(window_, alpha);
    } else {
        window_->setAlphaValue(alpha);
    }
}

} // namespace kestrova::platform

#pragma once

#include "platform/view/Geometry.h"
#include "platform/view/View.h"

#include <memory>
#include <string>

namespace kestrova::platform {

// The kind of window asked for, as flags to combine with `|`.
using WindowStyleMask = unsigned;
namespace WindowStyle {
inline constexpr WindowStyleMask titled = 1u << 0;
inline constexpr WindowStyleMask fullSizeContentView = 1u << 1;
} // namespace WindowStyle

// Where the window goes among the desktop's workspaces, as flags to combine with `|`.
using WindowCollectionBehavior = unsigned;
namespace CollectionBehavior {
inline constexpr WindowCollectionBehavior moveToActiveSpace = 1u << 0;
inline constexpr WindowCollectionBehavior fullScreenAuxiliary = 1u << 1;
} // namespace CollectionBehavior

enum class BackingStore { buffered };
enum class Deferral { immediate };
enum class TitleVisibility { hidden };
enum class WindowButton { close, miniaturize, zoom };

class Window;

// The backend's side of a window: it puts the window on screen, as the window is when first
// ordered front, and follows its alpha from then on.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void center(Window& window) = 0;
    virtual void orderFront(Window& window) = 0;
    virtual void alphaDidChange(Window& window) = 0;
};

// Changes made through it run as animations when inside an animation group.
class WindowAnimator {
public:
    // Holds the window strongly, so the window lives at least as long as the animator.
    explicit WindowAnimator(std::shared_ptr<Window> window) : window_(std::move(window)) {}
    void setAlphaValue(double alpha);

private:
    std::shared_ptr<Window> window_;
};

// A top-level window of a fixed size without a title bar: the window manager can neither close,
// resize nor minimise it, and it is moved by dragging its background. The model keeps its
// properties; the peer makes them real.
class Window final : public std::enable_shared_from_this<Window> {
public:
    Window(Rect contentRect, std::unique_ptr<WindowPeer> peer);

    const Rect& contentRect() const { return contentRect_; }

    // Not shown in the window, which has no title bar: for the window manager and assistive
    // technology. Set, like the content view, before the window is first ordered front.
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // Accepted and dropped (platform/view/README.md).
    void setTitleVisibility(TitleVisibility) {}
    void setTitlebarAppearsTransparent(bool) {}
    // Accepted and dropped (platform/view/README.md).
    void setMovableByWindowBackground(bool) {}
    // Accepted and dropped (platform/view/README.md).
    void setReleasedWhenClosed(bool) {}
    // Accepted and dropped (platform/view/README.md).
    void setCollectionBehavior(WindowCollectionBehavior) {}
    // Accepted and dropped (platform/view/README.md).
    View* standardWindowButton(WindowButton) const { return nullptr; }

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<View> view) { contentView_ = std::move(view); }

    double alphaValue() const { return alphaValue_; }
    void setAlphaValue(double alpha);
    // The window must be owned by a shared_ptr: without one, shared_from_this() throws
    // std::bad_weak_ptr.
    WindowAnimator animator() { return WindowAnimator(shared_from_this()); }

    // Before the window is first ordered front: it is centred as it is first shown.
    void center();
    // Marks the window both visible and key before the peer is asked to show it.
    void makeKeyAndOrderFront();
    bool isVisible() const { return visible_; }
    bool isKeyWindow() const { return key_; }
    // Tells whether center() has been called; nothing resets it.
    bool isCentered() const { return centered_; }

    WindowPeer& peer() { return *peer_; }

private:
    Rect contentRect_;
    std::string title_;
    // Null until setContentView is called.
    std::shared_ptr<View> contentView_;
    double alphaValue_ = 1.0;
    bool visible_ = false;
    bool key_ = false;
    bool centered_ = false;
    // Declared last, so it is destroyed first, while the window's other fields still exist.
    std::unique_ptr<WindowPeer> peer_;
};

} // namespace kestrova::platform

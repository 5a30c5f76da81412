/*
 * Models a top-level window whose on-screen side is left to a WindowPeer. The window owns its peer
 * and passes itself along on each call; changes of title, alpha and content view are reported one
 * by one, while the remaining settings are only stored. The animator gives a second route for
 * alpha: inside an animation group the change goes to the group, elsewhere it lands in the
 * window's own setter.
 */
#pragma once

#include "platform/view/Geometry.h"
#include "platform/view/View.h"

#include <memory>
#include <string>

namespace kestrova::platform {

using WindowStyleMask = unsigned;
namespace WindowStyle {
// Style flags are single bits to be joined with a bitwise or: titled and closable together give 1
// + 2 = 3.
inline constexpr WindowStyleMask titled = 1u << 0;
inline constexpr WindowStyleMask closable = 1u << 1;
inline constexpr WindowStyleMask miniaturizable = 1u << 2;
inline constexpr WindowStyleMask resizable = 1u << 3;
inline constexpr WindowStyleMask fullSizeContentView = 1u << 15;
} // namespace WindowStyle

using WindowCollectionBehavior = unsigned;
namespace CollectionBehavior {
// Single bits as well: both behaviours together give 2 + 256 = 258.
inline constexpr WindowCollectionBehavior moveToActiveSpace = 1u << 1;
inline constexpr WindowCollectionBehavior fullScreenAuxiliary = 1u << 8;
} // namespace CollectionBehavior

enum class BackingStore { buffered = 2 };
enum class Deferral { immediate, deferred };
enum class TitleVisibility { visible = 0, hidden = 1 };
enum class WindowButton { close, miniaturize, zoom };
// The properties whose setters notify the peer; centring and showing have peer calls of their own.
enum class WindowProperty { title, alpha, contentView };

class Window;

// The backend's side of a window: it puts the window on screen and follows its changes.
class WindowPeer {
public:
    // Virtual because the window deletes its peer through a WindowPeer pointer.
    virtual ~WindowPeer() = default;
    virtual void center(Window& window) = 0;
    virtual void orderFront(Window& window) = 0;
    virtual void windowDidChange(Window& window, WindowProperty property) = 0;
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

// A top-level window. The model keeps every property; the peer makes them real.
class Window final : public std::enable_shared_from_this<Window> {
public:
    // The peer must not be null, since the setters call it unchecked.
    Window(Rect contentRect, WindowStyleMask styleMask, BackingStore backing, Deferral deferral,
           std::unique_ptr<WindowPeer> peer);

    const Rect& contentRect() const { return contentRect_; }
    WindowStyleMask styleMask() const { return styleMask_; }
    BackingStore backing() const { return backing_; }
    Deferral deferral() const { return deferral_; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    TitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(TitleVisibility visibility) { titleVisibility_ = visibility; }
    bool titlebarAppearsTransparent() const { return titlebarAppearsTransparent_; }
    void setTitlebarAppearsTransparent(bool on) { titlebarAppearsTransparent_ = on; }
    bool isMovableByWindowBackground() const { return movableByWindowBackground_; }
    void setMovableByWindowBackground(bool on) { movableByWindowBackground_ = on; }
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool on) { releasedWhenClosed_ = on; }
    WindowCollectionBehavior collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(WindowCollectionBehavior behavior) { collectionBehavior_ = behavior; }

    // Our windows draw no title bar, so they have none of the standard buttons.
    View* standardWindowButton(WindowButton) const { return nullptr; }

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<View> view);

    double alphaValue() const { return alphaValue_; }
    void setAlphaValue(double alpha);
    // The window must be owned by a shared_ptr: without one, shared_from_this() throws
    // std::bad_weak_ptr.
    WindowAnimator animator() { return WindowAnimator(shared_from_this()); }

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
    WindowStyleMask styleMask_;
    BackingStore backing_;
    Deferral deferral_;
    std::string title_;
    TitleVisibility titleVisibility_ = TitleVisibility::visible;
    bool titlebarAppearsTransparent_ = false;
    bool movableByWindowBackground_ = false;
    bool releasedWhenClosed_ = true;
    WindowCollectionBehavior collectionBehavior_ = 0;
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

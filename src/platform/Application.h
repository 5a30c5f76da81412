#pragma once

#include "platform/AnimationContext.h"
#include "platform/ApplicationDelegate.h"
#include "platform/Date.h"
#include "platform/ProcessWatch.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/view/Image.h"
#include "platform/view/Window.h"

#include <memory>

namespace kestrova::platform {

enum class Appearance { light };
enum class ActivationPolicy { regular, accessory };
// The one kind of request for the user's attention the program makes: to be looked at, without
// taking the keyboard from whatever the user is typing into.
enum class AttentionRequest { informational };

// The process's application object: the event loop and the services that hang off it. A backend
// implements it; the core only ever talks to this interface.
class Application {
public:
    virtual ~Application() = default;

    // Accepted and dropped: every backend draws the light look whatever the desktop prefers.
    void setAppearance(Appearance) {}
    // An accessory application shows no taskbar entry of its own but can show and activate windows.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Not an owning reference: the caller keeps the delegate alive while the loop runs.
    virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
    // Runs the event loop; the delegate hears of launching once it runs.
    virtual void run() = 0;
    // Tells the delegate, then ends the process (or the loop) for good.
    virtual void terminate() = 0;
    // Raises the application's windows and gives them the keyboard focus, even from another
    // application's window.
    virtual void activateIgnoringOtherApps() = 0;
    virtual void requestUserAttention(AttentionRequest request) = 0;
    virtual std::shared_ptr<const Image> applicationIconImage() const = 0;

    // A new window, or none when no window can be made (for instance with no display). The style
    // mask, the backing store and the deferral are accepted and dropped: every backend makes the
    // same undecorated window of a fixed size, and puts it on screen only when it is first ordered
    // front.
    virtual std::shared_ptr<Window> makeWindow(Rect contentRect, WindowStyleMask styleMask, BackingStore backing,
                                               Deferral deferral) = 0;

    virtual RunLoop& mainRunLoop() = 0;
    // Shared so that a completion on another thread can hold the queue weakly (see MainQueue).
    virtual std::shared_ptr<MainQueue> mainQueue() = 0;
    virtual AnimationContext& animationContext() = 0;
    virtual Workspace& workspace() = 0;
    virtual ProcessWatcher& processWatcher() = 0;
    virtual const WallClock& wallClock() const = 0;
};

} // namespace kestrova::platform

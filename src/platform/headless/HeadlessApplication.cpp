/*
 * Runs the application's life without a display: launch, a stretch of virtual time, termination.
 * The delegate is held weakly and messaged only while it exists, and windows get a peer that does
 * nothing.
 */
#include "platform/headless/HeadlessApplication.h"

namespace kestrova::platform::headless {
namespace {

// Nothing is drawn: the window model itself records being centred, shown and faded.
class HeadlessWindowPeer final : public WindowPeer {
public:
    void center(Window&) override {}
    void orderFront(Window&) override {}
    void alphaDidChange(Window&) override {}
};

} // namespace

HeadlessApplication::HeadlessApplication(std::shared_ptr<const Image> icon, Date wallClockStart)
    : icon_(std::move(icon)), runLoop_(std::make_shared<VirtualRunLoop>(wallClockStart)) {}

void HeadlessApplication::finishLaunching() {
    if (launched_) return;
    // Set before the delegate is called, so a nested call can't send the launch message again.
    launched_ = true;
    if (const auto delegate = delegate_.lock()) delegate->applicationDidFinishLaunching();
}

void HeadlessApplication::run() {
    finishLaunching();
    // The delegate may have terminated during launch. With a duration of zero the loop makes no
    // pass, and queued blocks stay queued.
    if (!terminated_ && runDuration_ > 0) runLoop_->advance(runDuration_);
}

void HeadlessApplication::terminate() {
    ++terminateRequestCount_;
    // Repeated requests are counted above, but the delegate hears of the first only.
    if (terminated_) return;
    terminated_ = true;
    terminatedAt_ = runLoop_->uptime();
    if (const auto delegate = delegate_.lock()) delegate->applicationWillTerminate();
    // Comes last, so it also discards work the delegate has just scheduled.
    runLoop_->stop();
}

std::shared_ptr<Window> HeadlessApplication::makeWindow(Rect contentRect, WindowStyleMask, BackingStore, Deferral) {
    if (windowCreationFails_) return nullptr;
    ++windowsMade_;
    return std::make_shared<Window>(contentRect, std::make_unique<HeadlessWindowPeer>());
}

} // namespace kestrova::platform::headless

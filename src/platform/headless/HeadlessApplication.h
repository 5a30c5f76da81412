// The headless backend: the application object with no drawing, for tests and replays. What it
// honours of the platform layer is listed in Honoured.md beside it.
#pragma once

#include "platform/Application.h"
#include "platform/headless/FakeProcessWatcher.h"
#include "platform/headless/RecordingWorkspace.h"
#include "platform/headless/VirtualRunLoop.h"

#include <memory>
#include <vector>

namespace kestrova::platform::headless {

class HeadlessApplication final : public Application {
public:
    explicit HeadlessApplication(std::shared_ptr<const Image> icon = nullptr, Date wallClockStart = Date{0});

    void setActivationPolicy(ActivationPolicy policy) override { activationPolicy_ = policy; }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { delegate_ = std::move(delegate); }
    // Finishes launching, then advances the virtual clock by the run duration (none by default)
    // or until termination.
    void run() override;
    void terminate() override;
    void activateIgnoringOtherApps() override { ++activationCount_; }
    void requestUserAttention(AttentionRequest request) override { attentionRequests_.push_back(request); }
    std::shared_ptr<const Image> applicationIconImage() const override { return icon_; }
    std::shared_ptr<Window> makeWindow(Rect contentRect, WindowStyleMask styleMask, BackingStore backing,
                                       Deferral deferral) override;
    RunLoop& mainRunLoop() override { return *runLoop_; }
    std::shared_ptr<MainQueue> mainQueue() override { return runLoop_; }
    AnimationContext& animationContext() override { return animationContext_; }
    Workspace& workspace() override { return workspace_; }
    ProcessWatcher& processWatcher() override { return processWatcher_; }
    const WallClock& wallClock() const override { return *runLoop_; }

    // Sends the launch message once, as the event loop does when it starts.
    void finishLaunching();
    void setRunDuration(Seconds duration) { runDuration_ = duration; }
    // Makes the next windows fail to be created, as with no display.
    void setWindowCreationFails(bool fails) { windowCreationFails_ = fails; }

    VirtualRunLoop& clock() { return *runLoop_; }
    RecordingWorkspace& recordingWorkspace() { return workspace_; }
    FakeProcessWatcher& fakeProcessWatcher() { return processWatcher_; }
    std::optional<ActivationPolicy> activationPolicy() const { return activationPolicy_; }
    int activationCount() const { return activationCount_; }
    const std::vector<AttentionRequest>& attentionRequests() const { return attentionRequests_; }
    int terminateRequestCount() const { return terminateRequestCount_; }
    bool isTerminated() const { return terminated_; }
    // When termination happened, on the steady clock.
    Seconds terminatedAt() const { return terminatedAt_; }
    int windowsMade() const { return windowsMade_; }

private:
    std::shared_ptr<const Image> icon_;
    // Shared, because work handed over from other threads holds the main queue weakly.
    std::shared_ptr<VirtualRunLoop> runLoop_;
    AnimationContext animationContext_{*runLoop_};
    RecordingWorkspace workspace_;
    FakeProcessWatcher processWatcher_{*runLoop_};
    std::weak_ptr<ApplicationDelegate> delegate_;
    std::optional<ActivationPolicy> activationPolicy_;
    std::vector<AttentionRequest> attentionRequests_;
    int activationCount_ = 0;
    int terminateRequestCount_ = 0;
    bool launched_ = false;
    bool terminated_ = false;
    Seconds terminatedAt_ = 0;
    Seconds runDuration_ = 0;
    bool windowCreationFails_ = false;
    int windowsMade_ = 0;
};

} // namespace kestrova::platform::headless

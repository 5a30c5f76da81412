#pragma once

#include "platform/Application.h"
#include "platform/headless/HeadlessApplication.h"
#include "replay/DisplayRecorder.h"
#include "replay/MarkerWatcher.h"
#include "replay/PollingProcessWatcher.h"
#include "replay/RealTimePacer.h"
#include "replay/ReplayOptions.h"

#include <memory>
#include <optional>
#include <ostream>

namespace kestrova::replay {

// The headless application, run in real time, that prints what the presenter's window shows.
// Everything but the window, the event loop and the process watcher (real processes, looked for on
// the replay's clock) is the headless backend's own.
class ReplayApplication final : public platform::Application {
public:
    ReplayApplication(ReplayOptions options, std::ostream& out, RealClock& realClock);

    void setActivationPolicy(platform::ActivationPolicy policy) override { inner_.setActivationPolicy(policy); }
    void setDelegate(std::weak_ptr<platform::ApplicationDelegate> delegate) override;
    // Launches, then paces the virtual clock with real time until the presenter terminates or
    // the stop time comes, printing each change.
    void run() override;
    void terminate() override { inner_.terminate(); }
    void activateIgnoringOtherApps() override { inner_.activateIgnoringOtherApps(); }
    void requestUserAttention(platform::AttentionRequest request) override;
    std::shared_ptr<const platform::Image> applicationIconImage() const override {
        return inner_.applicationIconImage();
    }
    std::shared_ptr<platform::Window> makeWindow(platform::Rect contentRect, platform::WindowStyleMask styleMask,
                                                 platform::BackingStore backing,
                                                 platform::Deferral deferral) override;
    platform::RunLoop& mainRunLoop() override { return inner_.mainRunLoop(); }
    std::shared_ptr<platform::MainQueue> mainQueue() override { return inner_.mainQueue(); }
    platform::AnimationContext& animationContext() override { return inner_.animationContext(); }
    platform::Workspace& workspace() override { return inner_.workspace(); }
    platform::ProcessWatcher& processWatcher() override { return processWatcher_; }
    const platform::WallClock& wallClock() const override { return inner_.wallClock(); }

    // 0 once the presenter has terminated, 4 when the replay stopped it; nothing before run ends.
    std::optional<int> exitStatus() const { return exitStatus_; }

    static constexpr int stoppedExitStatus = 4;

private:
    void watchPresenterWindow();
    void afterStep();

    ReplayOptions options_;
    RealClock& realClock_;
    platform::headless::HeadlessApplication inner_;
    PollingProcessWatcher processWatcher_{inner_.mainRunLoop(), *inner_.mainQueue()};
    DisplayRecorder recorder_;
    std::weak_ptr<platform::ApplicationDelegate> delegate_;
    std::shared_ptr<platform::Window> window_;
    std::optional<MarkerWatcher> markers_;
    std::optional<int> exitStatus_;
};

} // namespace kestrova::replay

/*
 * Runs the presenter on a headless application and prints its window's states, its session markers
 * and its exit as text lines. Launching comes first, then the views are handed to the recorder,
 * and the pacer moves the virtual clock; after each batch of due work, changed states and then
 * changed markers are printed. The window's peer only flags a change, and the text is worked out
 * at the next flush. `run` ends with an exit line or a stop line and sets the exit status.
 */
#include "replay/ReplayApplication.h"

#include "app/ApplicationIcon.h"
#include "app/PresenterAppDelegate.h"
#include "replay/DisplayLine.h"
#include "session/SessionFileNames.h"

#include <string_view>

namespace kestrova::replay {

using namespace platform;

namespace {

// Tells the recorder of the window's changes; nothing is drawn.
class ReplayWindowPeer final : public WindowPeer {
public:
    explicit ReplayWindowPeer(DisplayRecorder& recorder) : recorder_(recorder) {}
    void center(Window&) override {}
    void orderFront(Window&) override { recorder_.noteChange(); }
    void alphaDidChange(Window&) override { recorder_.noteChange(); }

private:
    DisplayRecorder& recorder_;
};

// Visibility is tested first, so a hidden window reads hidden whatever its alpha. A fade from 1 to
// 0 gives shown, fading, transparent: alpha 0.7 and 0.3 both read fading, so the recorder prints
// that state once.
std::string windowState(const Window& window) {
    if (!window.isVisible()) return "hidden";
    if (window.alphaValue() >= 1) return "shown";
    if (window.alphaValue() <= 0) return "transparent";
    return "fading";
}

// The request's kind as the display lines name it.
std::string_view attentionKind(AttentionRequest request) {
    switch (request) {
    case AttentionRequest::informational: break;
    }
    return "informational";
}

std::shared_ptr<const Image> replayIcon() {
    return std::make_shared<const Image>(app::applicationIcon());
}

} // namespace

ReplayApplication::ReplayApplication(ReplayOptions options, std::ostream& out, RealClock& realClock)
    // The virtual wall clock starts at the real time, so the markers carry real timestamps.
    : options_(options), realClock_(realClock), inner_(replayIcon(), SystemWallClock().now()), recorder_(out) {}

void ReplayApplication::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
    // Copied before the move, because `run` and `watchPresenterWindow` find the presenter through
    // this copy.
    delegate_ = delegate;
    inner_.setDelegate(std::move(delegate));
}

std::shared_ptr<Window> ReplayApplication::makeWindow(Rect contentRect, WindowStyleMask, BackingStore, Deferral) {
    window_ = std::make_shared<Window>(contentRect, std::make_unique<ReplayWindowPeer>(recorder_));
    return window_;
}

void ReplayApplication::requestUserAttention(AttentionRequest request) {
    inner_.requestUserAttention(request);
    // `printEvent` prints pending changes first, so a failure's new texts come before the
    // attention line that follows from them.
    recorder_.printEvent(inner_.clock().uptime(), "attention", attentionKind(request));
}

void ReplayApplication::watchPresenterWindow() {
    if (window_) {
        recorder_.watch("window", [window = window_] { return windowState(*window); });
    }
    const auto presenter = std::dynamic_pointer_cast<app::PresenterAppDelegate>(delegate_.lock());
    if (!presenter) return;
    for (const auto& [name, label] : {std::pair{"title", presenter->titleLabel},
                                      std::pair{"detail", presenter->detailLabel},
                                      std::pair{"footer", presenter->footerLabel}}) {
        if (!label) continue;
        // A raw pointer is enough: the recorder's item keeps the label alive for as long as it
        // holds this function.
        recorder_.watch(name, label, [field = label.get()] { return quotedText(field->stringValue()); });
    }
    if (const auto& bar = presenter->progressIndicator) {
        recorder_.watch("bar", bar, [indicator = bar.get()] {
            return barState(indicator->isIndeterminate(), indicator->doubleValue(), indicator->maxValue());
        });
    }
    if (const auto& buttons = presenter->actionStack) {
        recorder_.watch("buttons", buttons, [stack = buttons.get()] { return stack->isHidden() ? "hidden" : "shown"; });
    }
}

void ReplayApplication::afterStep() {
    const Seconds now = inner_.clock().uptime();
    // The display goes before the markers: on success the new texts and the full bar print ahead
    // of the finished marker written in the same step.
    recorder_.flush(now);
    if (!markers_) return;
    for (const auto name : markers_->changed()) recorder_.printEvent(now, "marker", name);
}

void ReplayApplication::run() {
    // The markers' baseline is taken before launch, so stale files from an earlier run only
    // show once the presenter replaces them.
    if (const auto presenter = std::dynamic_pointer_cast<app::PresenterAppDelegate>(delegate_.lock())) {
        markers_.emplace(presenter->arguments.sessionDirectory.path(),
                         std::vector<std::string_view>{session::presenterReadyFileName,
                                                       session::presenterFinishedFileName,
                                                       session::presenterReopenedFileName});
    }
    inner_.finishLaunching();
    // The views are looked up once, after launching; one that is still null at this point is not
    // followed later.
    watchPresenterWindow();
    afterStep();

    RealTimePacer pacer(inner_.clock(), options_.timeScale, realClock_);
    const auto outcome = pacer.run(options_.stopAfter, [this] { return inner_.isTerminated(); },
                                   [this] { afterStep(); });
    if (outcome == RealTimePacer::Outcome::finished) {
        exitStatus_ = 0;
        recorder_.printLine(exitLine(0, inner_.terminatedAt()));
    } else {
        exitStatus_ = stoppedExitStatus;
        recorder_.printLine("stopped at " + formatTime(inner_.clock().uptime()));
    }
}

} // namespace kestrova::replay

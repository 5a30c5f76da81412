/*
 * Printing takes two stages: a notice of change only sets one flag shared by all items, and the
 * next flush asks each item for its state and prints those that differ from their last line.
 */
#include "replay/DisplayRecorder.h"

#include "replay/DisplayLine.h"

namespace kestrova::replay {

void DisplayRecorder::watch(std::string name, std::shared_ptr<platform::View> view,
                            std::function<std::string()> state) {
    if (view) view->setObserver(this);
    // The empty optional differs from any text, even an empty one, so the next flush prints the
    // item's first state.
    items_.push_back({std::move(name), std::move(view), std::move(state), std::nullopt});
    changed_ = true;
}

void DisplayRecorder::watch(std::string name, std::function<std::string()> state) {
    watch(std::move(name), nullptr, std::move(state));
}

void DisplayRecorder::viewDidChange(platform::View&, platform::ViewProperty) { changed_ = true; }

void DisplayRecorder::flush(platform::Seconds at) {
    if (!changed_) return;
    // Cleared before the states are read, so a change noted meanwhile waits for the next flush.
    changed_ = false;
    for (auto& item : items_) {
        std::string state = item.state();
        if (item.printed == state) continue;
        printLine(displayLine(at, item.name, state));
        item.printed = std::move(state);
    }
}

void DisplayRecorder::printEvent(platform::Seconds at, std::string_view what, std::string_view state) {
    flush(at);
    printLine(displayLine(at, what, state));
}

void DisplayRecorder::printLine(const std::string& line) {
    // One flush per line: a CI log shows the display as it happens.
    out_ << line << '\n' << std::flush;
}

} // namespace kestrova::replay

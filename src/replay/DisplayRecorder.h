#pragma once

#include "platform/Date.h"
#include "platform/view/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrova::replay {

// Follows the views of the presenter's window and prints one line whenever what one of them
// shows has changed. Several changes to one view within one step of the clock (a bar stopped,
// made determinate and filled) print as the one state they end in.
class DisplayRecorder final : public platform::ViewObserver {
public:
    explicit DisplayRecorder(std::ostream& out) : out_(out) {}
    DisplayRecorder(const DisplayRecorder&) = delete;
    DisplayRecorder& operator=(const DisplayRecorder&) = delete;

    // Watches `view` (keeping it alive) under `name`; `state` says what it shows, as printed.
    // Items print in the order they were added.
    void watch(std::string name, std::shared_ptr<platform::View> view, std::function<std::string()> state);
    // An item without a view, such as the window, whose owner calls `noteChange` itself.
    void watch(std::string name, std::function<std::string()> state);

    void viewDidChange(platform::View& view, platform::ViewProperty property) override;
    void noteChange() { changed_ = true; }

    // Prints the items whose state differs from the last line printed for them.
    void flush(platform::Seconds at);
    // Prints the pending changes, then one line for something that happened at that moment.
    void printEvent(platform::Seconds at, std::string_view what, std::string_view state = {});
    // Prints a line as it is.
    void printLine(const std::string& line);

private:
    struct Item {
        std::string name;
        std::shared_ptr<platform::View> view;
        std::function<std::string()> state;
        std::optional<std::string> printed;
    };

    std::ostream& out_;
    std::vector<Item> items_;
    bool changed_ = true;
};

} // namespace kestrova::replay

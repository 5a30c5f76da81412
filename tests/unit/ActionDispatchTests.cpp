// Action messages from buttons, timers and delayed messages: a name the target does not know ends
// the process with a message, where a press would otherwise do nothing at all.
#include "platform/headless/VirtualRunLoop.h"
#include "platform/view/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::platform {
namespace {

constexpr Selector known{"known"};
constexpr Selector misspelt{"knwon"};

class OneActionTarget final : public ActionTarget {
public:
    bool performAction(Selector selector) override {
        if (selector != known) return false;
        ++received;
        return true;
    }
    int received = 0;
};

// Each sender is set up with its target and fires when `fire` is called.
struct Sender {
    const char* name;
    std::function<std::function<void()>(const std::weak_ptr<ActionTarget>& target, Selector selector)> arm;
};

const std::vector<Sender> senders = {
    {"button press",
     [](const auto& target, Selector selector) {
         return [button = Button::buttonWithTitle("b", target, selector)] { button->performClick(); };
     }},
    {"repeating timer",
     [](const auto& target, Selector selector) {
         auto loop = std::make_shared<headless::VirtualRunLoop>();
         return [loop, timer = loop->addTimer(0.25, target, selector, TimerRepeat::repeating)] { loop->advance(0.25); };
     }},
    {"delayed message",
     [](const auto& target, Selector selector) {
         auto loop = std::make_shared<headless::VirtualRunLoop>();
         loop->performSelectorAfterDelay(target, selector, 0.15);
         return [loop] { loop->advance(0.15); };
     }},
};

TEST(ActionDispatch, EverySenderDeliversAKnownNameAndEndsTheProcessOnAnUnknownOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& sender : senders) {
        SCOPED_TRACE(sender.name);
        const auto target = std::make_shared<OneActionTarget>();
        sender.arm(target, known)();
        EXPECT_EQ(target->received, 1);
        const auto fire = sender.arm(target, misspelt);
        EXPECT_DEATH(fire(), "programming error: the target does not know the action \"knwon\"");
    }
}

TEST(ActionDispatch, ATargetGoneBeforeItsMessageReceivesNothingAndIsNoError) {
    for (const auto& sender : senders) {
        SCOPED_TRACE(sender.name);
        auto target = std::make_shared<OneActionTarget>();
        const auto fire = sender.arm(target, misspelt);
        target.reset();
        fire();
    }
}

} // namespace
} // namespace kestrova::platform

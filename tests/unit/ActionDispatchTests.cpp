// Actions of buttons, timers and delayed messages: each calls a method of its target, which it holds
// weakly, so a target that has gone receives nothing.
#include "platform/Action.h"
#include "platform/headless/VirtualRunLoop.h"
#include "platform/view/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrova::platform {
namespace {

// Counts into a place that outlives it, so that a call after it has gone would still be seen.
class CountingTarget final {
public:
    explicit CountingTarget(int& count) : count_(count) {}
    void receive() { ++count_; }

private:
    int& count_;
};

// Each sender is set up with its action and fires when the returned function is called.
struct Sender {
    const char* name;
    std::function<std::function<void()>(Action action)> arm;
};

const std::vector<Sender> senders = {
    {"button press",
     [](Action action) {
         return [button = Button::buttonWithTitle("b", std::move(action))] { button->performClick(); };
     }},
    {"repeating timer",
     [](Action action) {
         auto loop = std::make_shared<headless::VirtualRunLoop>();
         return [loop, timer = loop->addTimer(0.25, std::move(action), TimerRepeat::repeating)] { loop->advance(0.25); };
     }},
    {"delayed message",
     [](Action action) {
         auto loop = std::make_shared<headless::VirtualRunLoop>();
         loop->performAfterDelay(std::move(action), 0.15);
         return [loop] { loop->advance(0.15); };
     }},
};

TEST(ActionDispatch, EverySenderCallsItsTargetsMethod) {
    for (const auto& sender : senders) {
        SCOPED_TRACE(sender.name);
        int count = 0;
        const auto target = std::make_shared<CountingTarget>(count);
        sender.arm(weakAction(target, &CountingTarget::receive))();
        EXPECT_EQ(count, 1);
    }
}

TEST(ActionDispatch, ATargetGoneBeforeItsMessageReceivesNothing) {
    for (const auto& sender : senders) {
        SCOPED_TRACE(sender.name);
        int count = 0;
        auto target = std::make_shared<CountingTarget>(count);
        const std::weak_ptr<CountingTarget> watched = target;
        const auto fire = sender.arm(weakAction(target, &CountingTarget::receive));
        target.reset();
        EXPECT_TRUE(watched.expired()) << "the sender kept its target alive";
        fire();
        EXPECT_EQ(count, 0);
    }
}

} // namespace
} // namespace kestrova::platform

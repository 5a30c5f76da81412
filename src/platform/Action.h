#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kestrova::platform {

// What a timer's tick, a delayed message or a button press does: one member function, called
// without arguments on an object that the action holds weakly. A target that has gone receives
// nothing. Made only by weakAction, so that the method is named in code (a misspelt one does not
// compile) and no sender can keep its target alive.
class Action {
public:
    // Calls the method if the target is still there, on the calling thread. Returns whether it
    // was: a repeating timer stops once its target has gone.
    bool operator()() const { return send_(); }

private:
    explicit Action(std::function<bool()> send) : send_(std::move(send)) {}

    template <typename Target>
    friend Action weakAction(std::type_identity_t<std::weak_ptr<Target>> target, void (Target::*method)());

    std::function<bool()> send_;
};

// `weakAction(weak_from_this(), &PresenterAppDelegate::pollSessionState)`: the target is taken as
// a weak_ptr (a shared_ptr converts), the method names its class.
template <typename Target>
Action weakAction(std::type_identity_t<std::weak_ptr<Target>> target, void (Target::*method)()) {
    return Action([target = std::move(target), method] {
        const auto receiver = target.lock();
        if (!receiver) return false;
        (receiver.get()->*method)();
        return true;
    });
}

} // namespace kestrova::platform

/*
 * Delivers a named action synchronously to a weakly held target, and ends the process when the
 * target rejects the name.
 */
#include "platform/Selector.h"

#include "platform/ProgrammingError.h"

#include <string>

namespace kestrova::platform {

bool sendAction(const std::weak_ptr<ActionTarget>& target, Selector selector) {
    // The lock keeps the target alive until its action returns.
    const auto receiver = target.lock();
    if (!receiver) return false;
    if (!receiver->performAction(selector)) {
        programmingError("the target does not know the action \"" + std::string(selector.name) + "\"");
    }
    return true;
}

} // namespace kestrova::platform

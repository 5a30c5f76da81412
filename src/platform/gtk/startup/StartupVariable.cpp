/*
 * Remembers whether the variable was set here and what it replaced, so that the destructor undoes
 * only its own change.
 */
#include "platform/gtk/startup/StartupVariable.h"

#include <glib.h>

namespace kestrova::platform::gtk {

StartupVariable::StartupVariable(const char* name, const char* value, Mode mode) : name_(name) {
    if (const char* previous = g_getenv(name)) {
        if (mode == Mode::unlessSet) return;
        // Kept as a copy, since g_setenv may invalidate the string.
        previous_ = previous;
    }
    setByUs_ = g_setenv(name, value, TRUE);
}

StartupVariable::~StartupVariable() {
    if (!setByUs_) return;
    if (previous_) {
        g_setenv(name_.c_str(), previous_->c_str(), TRUE);
    } else {
        g_unsetenv(name_.c_str());
    }
}

} // namespace kestrova::platform::gtk

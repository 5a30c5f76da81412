// A variable of the environment that is ours only while GTK starts: set only where the environment
// has no value of its own, which is then left alone, or set in any case with the caller's value put
// back afterwards; removed again afterwards, so the applications we launch inherit the environment
// as we found it.
#pragma once

#include <optional>
#include <string>

namespace kestrova::platform::gtk {

class StartupVariable {
public:
    enum class Mode { unlessSet, always };
    StartupVariable(const char* name, const char* value, Mode mode = Mode::unlessSet);
    ~StartupVariable();
    StartupVariable(const StartupVariable&) = delete;
    StartupVariable& operator=(const StartupVariable&) = delete;

private:
    std::string name_;
    bool setByUs_ = false;
    std::optional<std::string> previous_;
};

} // namespace kestrova::platform::gtk

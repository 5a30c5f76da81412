#include "platform/gtk/DesktopOpenFailure.h"

#include <glib.h>

#include <memory>

namespace kestrova::platform {

namespace {

std::string reasonText(const OpenFailure& failure) {
    switch (failure.reason) {
    case OpenFailure::Reason::notFound:
        return "找不到该应用。";
    case OpenFailure::Reason::notExecutable:
        return "该应用不可执行。";
    case OpenFailure::Reason::nothingToLaunch:
        return "其中没有可启动的程序。";
    case OpenFailure::Reason::system:
        break;
    }
    // The system's own text, in the user's language when the locale has one.
    std::string text = g_strerror(failure.errorNumber);
    if (!text.empty() && !g_str_has_suffix(text.c_str(), "。") && !g_str_has_suffix(text.c_str(), ".")) {
        text += "。";
    }
    return text;
}

} // namespace

std::string openFailureDescription(const std::string& applicationPath, const OpenFailure& failure) {
    const std::unique_ptr<gchar, decltype(&g_free)> name(g_path_get_basename(applicationPath.c_str()), &g_free);
    return "无法打开应用“" + std::string(name.get()) + "”：" + reasonText(failure);
}

} // namespace kestrova::platform

#include "platform/gtk/DesktopOpenFailure.h"

#include <glib.h>

#include <cstring>
#include <memory>
#include <sys/wait.h>

namespace kestrova::platform {

namespace {

// The signal by its usual name (SIGSEGV), or its number when it has none.
std::string signalName(int signalNumber) {
    if (const char* abbreviation = sigabbrev_np(signalNumber)) {
        return "SIG" + std::string(abbreviation);
    }
    return std::to_string(signalNumber);
}

std::string quitText(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        return "该应用启动后立即退出（被信号 " + signalName(WTERMSIG(waitStatus)) + " 终止）。";
    }
    return "该应用启动后立即退出（退出状态 " + std::to_string(WEXITSTATUS(waitStatus)) + "）。";
}

std::string reasonText(const OpenFailure& failure) {
    switch (failure.reason) {
    case OpenFailure::Reason::notFound:
        return "找不到该应用。";
    case OpenFailure::Reason::notExecutable:
        return "该应用不可执行。";
    case OpenFailure::Reason::nothingToLaunch:
        return "其中没有可启动的程序。";
    case OpenFailure::Reason::quitAtOnce:
        return quitText(failure.waitStatus);
    case OpenFailure::Reason::activationFailed:
        return "桌面未能通过 D-Bus 启动该应用。";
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
    // The file name as the desktop shows it: converted from the file-name encoding, always UTF-8.
    const std::unique_ptr<gchar, decltype(&g_free)> name(g_filename_display_basename(applicationPath.c_str()),
                                                         &g_free);
    return "无法打开应用“" + std::string(name.get()) + "”：" + reasonText(failure);
}

} // namespace kestrova::platform

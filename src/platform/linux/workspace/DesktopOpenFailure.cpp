#include "platform/linux/workspace/DesktopOpenFailure.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/wait.h>

namespace kestrova::platform::linux {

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

// What an errno means for the user. Most come from starting the program, once its file has been
// found and is executable: ENOENT is then a program it needs (its "#!" interpreter, or the loader).
std::string systemText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return "找不到运行该应用所需的程序。";
    case ENOEXEC:
        // Also a script without a "#!" line: it is executed, not handed to a shell.
        return "该应用的文件格式无法在本机运行。";
    case EACCES:
    case EPERM:
        return "没有访问该应用的权限。";
    case ETXTBSY:
        return "该应用的文件正被写入，请稍后重试。";
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return "系统资源不足，请稍后重试。";
    case 0:
        return "系统未能启动该应用。";
    default:
        break;
    }
    // The errno by its name, as the signal of quitText is named: the same in every locale.
    const char* name = strerrorname_np(errorNumber);
    return "系统未能启动该应用（错误 " + (name ? std::string(name) : std::to_string(errorNumber)) + "）。";
}

std::string reasonText(const OpenFailure& failure) {
    switch (failure.reason) {
    case OpenFailure::Reason::notFound:
        return "找不到该应用。";
    case OpenFailure::Reason::notExecutable:
        return "该应用不可执行。";
    case OpenFailure::Reason::nothingToLaunch:
        return "其中没有可启动的程序。";
    case OpenFailure::Reason::noWorkingDirectory:
        return "无法进入该应用的工作目录。";
    case OpenFailure::Reason::quitAtOnce:
        return quitText(failure.waitStatus);
    case OpenFailure::Reason::activationFailed:
        return "桌面未能通过 D-Bus 启动该应用。";
    case OpenFailure::Reason::system:
        break;
    }
    return systemText(failure.errorNumber);
}

} // namespace

std::string openFailureDescription(const std::string& applicationPath, const OpenFailure& failure) {
    // The file name as the desktop shows it: converted from the file-name encoding, always UTF-8.
    const std::unique_ptr<gchar, decltype(&g_free)> name(g_filename_display_basename(applicationPath.c_str()),
                                                         &g_free);
    return "无法打开应用“" + std::string(name.get()) + "”：" + reasonText(failure);
}

} // namespace kestrova::platform::linux

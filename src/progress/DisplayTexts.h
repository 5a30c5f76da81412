/*
 * Fixed Chinese texts for the window's title, detail and footer at each stage of an update, kept
 * as compile-time views of string literals.
 */
#pragma once

#include <string_view>

namespace kestrova::progress {

// The texts of each display the window moves through.
inline constexpr std::string_view successTitle = "更新完成";
inline constexpr std::string_view successDetail = "正在打开 kestrova…";
// Ends in a space so that the version can follow directly.
inline constexpr std::string_view successFooterPrefix = "已更新至 ";
inline constexpr std::string_view successFooterWithoutVersion = "已安装新版本";

inline constexpr std::string_view failureTitle = "更新未能完成";
inline constexpr std::string_view failureFooter = "你可以重新打开应用，已下载的更新不会影响现有数据";

inline constexpr std::string_view longWaitTitle = "更新所需时间较长";
inline constexpr std::string_view longWaitDetail = "安装可能仍在进行，你也可以尝试重新打开 kestrova。";
inline constexpr std::string_view longWaitFooter = "更新窗口会在新版本打开后自动关闭";

inline constexpr std::string_view slowerThanExpectedDetail = "安装所需时间比预期稍长，请保持应用开启…";
inline constexpr std::string_view installingDetail = "正在安装新版本，请稍候…";

inline constexpr std::string_view reopeningTitle = "正在启动 kestrova";
inline constexpr std::string_view reopeningDetail = "请稍候…";
// The detail shown under this title is the error's own description, so it has no constant here.
inline constexpr std::string_view reopenFailedTitle = "暂时无法打开 kestrova";
// Replaces only the detail; the reopening title stays.
inline constexpr std::string_view waitingForAppDetail = "正在等待应用完成启动…";

} // namespace kestrova::progress

#pragma once

#include <string_view>

namespace kestrova::ui {

// The texts the window shows when it is built.
inline constexpr std::string_view windowTitle = "kestrova 更新";
inline constexpr std::string_view iconAccessibilityLabel = "kestrova";
inline constexpr std::string_view initialTitle = "kestrova 正在更新";
inline constexpr std::string_view initialDetail = "正在准备安装，请稍候…";
inline constexpr std::string_view progressAccessibilityLabel = "正在安装更新";
inline constexpr std::string_view reopenButtonTitle = "重新打开 kestrova";
inline constexpr std::string_view logsButtonTitle = "查看日志";

} // namespace kestrova::ui

"""What the presenter shows, word for word."""
WINDOW_TITLE = "kestrova 更新"
ICON_NAME = "kestrova"
PROGRESS_NAME = "正在安装更新"
REOPEN_BUTTON = "重新打开 kestrova"
SHOW_LOG_BUTTON = "查看日志"

TITLE_UPDATING = "kestrova 正在更新"
DETAIL_PREPARING = "正在准备安装，请稍候…"
DETAIL_INSTALLING = "正在安装新版本，请稍候…"
DETAIL_TAKING_LONGER = "安装所需时间比预期稍长，请保持应用开启…"
FOOTER_REOPENS = "完成后将自动重新打开"


def footer_with_versions(source, target):
    return "%s  \u00b7  %s \u2192 %s" % (FOOTER_REOPENS, source, target)


TITLE_LONG_WAIT = "更新所需时间较长"
DETAIL_LONG_WAIT = "安装可能仍在进行，你也可以尝试重新打开 kestrova。"
FOOTER_LONG_WAIT = "更新窗口会在新版本打开后自动关闭"

TITLE_DONE = "更新完成"
DETAIL_OPENING = "正在打开 kestrova…"
FOOTER_NO_TARGET = "已安装新版本"


def footer_updated_to(target):
    return "已更新至 %s" % target


TITLE_FAILED = "更新未能完成"
DETAIL_FAILED_FALLBACK = "安装未能完成，请重新打开 kestrova 后重试。"
FOOTER_FAILED = "你可以重新打开应用，已下载的更新不会影响现有数据"

TITLE_REOPENING = "正在启动 kestrova"
DETAIL_REOPENING = "请稍候…"
DETAIL_WAITING_FOR_APP = "正在等待应用完成启动…"
TITLE_REOPEN_FAILED = "暂时无法打开 kestrova"

USAGE_ERROR = b"Missing --session-dir or --app-path.\n"

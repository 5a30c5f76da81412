#pragma once

#include <string_view>

namespace kestrova::session {

// The files that pass between the presenter and the installer or the updated application.
// Written by the presenter:
inline constexpr std::string_view presenterReadyFileName = "presenter-ready";
inline constexpr std::string_view presenterFinishedFileName = "presenter-finished";
// The user's reopen started the application; written before the fade, for an installer that is
// still at work and must not replace the files of the application now running.
inline constexpr std::string_view presenterReopenedFileName = "presenter-reopened";
// Written by the other side:
inline constexpr std::string_view cancelFileName = "cancel";
inline constexpr std::string_view appReadyFileName = "app-ready.json";
inline constexpr std::string_view installFailedFileName = "install-failed.json";

} // namespace kestrova::session

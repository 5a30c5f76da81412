#pragma once

#include "platform/FileURL.h"
#include "session/SessionFileNames.h"

#include <string>

namespace kestrova::session {

// The paths of the three files the poll looks for, made once from the session directory.
struct SessionPaths {
    explicit SessionPaths(const platform::FileURL& sessionDirectory)
        : cancel(sessionDirectory.appendingPathComponent(cancelFileName).path()),
          appReady(sessionDirectory.appendingPathComponent(appReadyFileName).path()),
          installFailed(sessionDirectory.appendingPathComponent(installFailedFileName).path()) {}

    const std::string cancel;
    const std::string appReady;
    const std::string installFailed;
};

} // namespace kestrova::session

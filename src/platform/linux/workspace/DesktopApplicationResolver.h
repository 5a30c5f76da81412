#pragma once

#include "platform/linux/process/ApplicationLauncher.h"
#include "platform/linux/workspace/DesktopOpenFailure.h"

#include <string>
#include <variant>

namespace kestrova::platform::linux {

// A desktop entry to start as the desktop does (see launchDesktopEntry).
struct DesktopEntryFile {
    std::string path;

    friend bool operator==(const DesktopEntryFile&, const DesktopEntryFile&) = default;
};

using ResolvedApplication = std::variant<LaunchCommand, DesktopEntryFile, OpenFailure>;

// What opening the application at `path` starts. The first layout that is present decides:
//
// - an executable regular file: that program, run in its directory;
// - a file named *.desktop: that desktop entry;
// - a directory with an AppRun inside (an AppDir): AppRun, run in the directory, with APPDIR set
//   to it as AppDir programs expect;
// - a directory with Contents/MacOS inside (a bundle): the program that CFBundleExecutable in
//   Contents/Info.plist names; without that entry the one executable file in Contents/MacOS, or
//   among several the one named after the bundle without its extension; run in the bundle;
// - a directory that holds exactly one *.desktop file: that desktop entry.
//
// Every program's first argument is its own path. A desktop entry is only found here; whether it
// can be started is for its launch to tell.
ResolvedApplication resolveApplication(const std::string& path);

} // namespace kestrova::platform::linux

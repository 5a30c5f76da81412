#pragma once

#include "platform/gtk/ApplicationLauncher.h"
#include "platform/gtk/DesktopOpenFailure.h"

#include <string>
#include <string_view>
#include <variant>

namespace kestrova::platform {

// The command that a desktop entry of Type=Application starts when opened without files.
//
// Exec is unescaped as a key-file string and then split into words by the entry format's quoting
// rules, without a shell: no expansion of variables, commands or globs ever happens. Field codes
// for files and URLs are dropped, %i becomes "--icon <Icon>" when the entry has an icon, %c the
// name, %k the entry's path and %% a percent sign. A program named without a slash is looked up in
// PATH. TryExec, when present, must name an existing program. The command runs in the entry's Path
// or, without one, in the directory that holds the entry. Terminal=true is not honoured: the program
// starts without a terminal.
std::variant<LaunchCommand, OpenFailure> desktopEntryCommand(std::string_view contents, const std::string& entryPath);

} // namespace kestrova::platform

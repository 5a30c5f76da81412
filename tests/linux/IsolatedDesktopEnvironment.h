#pragma once

#include <string>
#include <vector>

namespace kestrova::desktoptest {

// The test program runs in a desktop of its own: XDG directories in a temporary folder, no display,
// no session bus unless a test starts one, and a default handler for folders that records what it
// is asked to open instead of opening anything.

// The folders the handler was started for, as paths, one per start, in no particular order.
std::vector<std::string> openedFolders();

// Forgets what the folder handler has received so far.
void forgetOpenedFolders();

} // namespace kestrova::desktoptest

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform::linux {

// The CFBundleExecutable entry of a bundle's Contents/Info.plist in the XML form: the string that
// follows that key in the top-level dictionary. Nothing for malformed XML, the binary form, a
// missing key or a value that is not a string.
std::optional<std::string> bundleExecutableName(std::string_view propertyList);

} // namespace kestrova::platform::linux

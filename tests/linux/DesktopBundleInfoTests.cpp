/*
 * Checks how an executable name is pulled out of property list text. A table pairs each text with
 * the name expected from bundleExecutableName, or with nullopt where the text holds no usable one.
 * Malformed, binary and empty input must also end in nullopt, not in an exception.
 */
#include "platform/linux/workspace/DesktopBundleInfo.h"

#include <gtest/gtest.h>

namespace kestrova::platform::linux {
namespace {

// The body goes in unescaped, so a case that needs an ampersand or angle bracket writes the entity
// itself.
std::string plist(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" + std::string(body) + "</dict>\n</plist>\n";
}

TEST(DesktopBundleInfo, ReadsTheTopLevelExecutableName) {
    struct Case {
        const char* name;
        std::string propertyList;
        std::optional<std::string> executable;
    };
    // The nested, array and string-value cases each put the key's text somewhere other than a
    // top-level key, so a plain text search would find it wrongly. The binary case passes its
    // length, 8 + 3 = 11 bytes.
    const Case cases[] = {
        {"among other keys",
         plist("<key>CFBundleName</key><string>Kestrova</string>\n"
               "<key>CFBundleExecutable</key>\n<string>kestrova</string>\n"
               "<key>LSMinimumSystemVersion</key><string>11.0</string>\n"),
         "kestrova"},
        {"entities decoded", plist("<key>CFBundleExecutable</key><string>a&amp;b &lt;c&gt;</string>"), "a&b <c>"},
        {"a key's text is compared whole", plist("<key>CFBundleExecutableX</key><string>wrong</string>"), std::nullopt},
        {"a value that is no string", plist("<key>CFBundleExecutable</key><integer>3</integer>"), std::nullopt},
        {"the key of a nested dictionary",
         plist("<key>Nested</key><dict><key>CFBundleExecutable</key><string>inner</string></dict>"), std::nullopt},
        {"the key inside an array",
         plist("<key>List</key><array><string>CFBundleExecutable</string><string>inner</string></array>"),
         std::nullopt},
        {"no such key", plist("<key>CFBundleName</key><string>Kestrova</string>"), std::nullopt},
        {"a value of a string named like the key",
         plist("<key>CFBundleName</key><string>CFBundleExecutable</string><key>Other</key><string>wrong</string>"),
         std::nullopt},
        {"malformed XML", "<plist><dict><key>CFBundleExecutable</key><string>kestrova</dict>", std::nullopt},
        {"binary form", std::string("bplist00\xd1\x01\x02", 11), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& testCase : cases) {
        // Names the case in a failure message, as the loop shares one assertion.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(bundleExecutableName(testCase.propertyList), testCase.executable);
    }
}

} // namespace
} // namespace kestrova::platform::linux

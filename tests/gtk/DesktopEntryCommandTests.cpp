/*
 * Feeds the text of desktop entries to desktopEntryCommand, which returns either a LaunchCommand
 * or an OpenFailure. One table checks the program, arguments and working directory of entries that
 * can start, the other the reason why an entry is refused. Nothing is launched, but programs are
 * looked up on the real system, so the rows rely on /bin/sh, /etc/passwd and /tmp being there.
 */
#include "platform/gtk/DesktopEntryCommand.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace kestrova::platform {
namespace {

// Passed beside the contents and never created here. It supplies the value of %k, and its folder
// is the working directory expected when an entry has no Path.
const std::string entryPath = "/opt/kestrova/kestrova.desktop";

// Supplies the group, the Type and the Name that %c expands to. Rows that need one of these
// missing or different write out their whole text instead.
std::string entry(std::string_view lines) { return "[Desktop Entry]\nType=Application\nName=Kestrova\n" + std::string(lines); }

// GLib returns an allocated string or null; the pointer frees the first, and the second becomes an
// empty string. Asking at run time keeps the expected path right wherever this system has the
// program.
std::string programInPath(const char* name) {
    const std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(name), &g_free);
    return found ? found.get() : "";
}

TEST(DesktopEntryCommand, SplitsExecWithoutAShellAndExpandsFieldCodes) {
    struct Case {
        const char* name;
        std::string contents;
        std::string executable;
        std::vector<std::string> arguments;
        std::string workingDirectory;
    };
    // In the escapes row the file holds four backslashes after "back". Key-file unescaping leaves
    // two and the double quotes then reduce them to one, while \t becomes a real tab that splits
    // "tab" from "here". A file code standing alone removes its whole argument, but inside a word
    // only the code goes, so --file=%f gives "--file=".
    const Case cases[] = {
        {"quoted words", entry("Exec=/bin/sh -c \"echo one two\" 'single quoted'\n"), "/bin/sh",
         {"/bin/sh", "-c", "echo one two", "single quoted"}, "/opt/kestrova"},
        {"shell syntax stays literal", entry("Exec=/bin/sh \"$(touch x)\" '$HOME' * ;\n"), "/bin/sh",
         {"/bin/sh", "$(touch x)", "$HOME", "*", ";"}, "/opt/kestrova"},
        {"key-file escapes, then quoting", entry("Exec=/bin/sh \"back\\\\\\\\slash\" tab\\there\n"), "/bin/sh",
         {"/bin/sh", "back\\slash", "tab", "here"}, "/opt/kestrova"},
        {"file and URL codes are dropped", entry("Exec=/bin/sh %f %F %u %U --file=%f\n"), "/bin/sh",
         {"/bin/sh", "--file="}, "/opt/kestrova"},
        {"percent, name and location", entry("Exec=/bin/sh 100%% --name=%c --entry=%k\n"), "/bin/sh",
         {"/bin/sh", "100%", "--name=Kestrova", "--entry=/opt/kestrova/kestrova.desktop"}, "/opt/kestrova"},
        {"icon code with an icon", entry("Icon=kestrova\nExec=/bin/sh %i\n"), "/bin/sh", {"/bin/sh", "--icon", "kestrova"},
         "/opt/kestrova"},
        {"icon code without an icon", entry("Exec=/bin/sh %i\n"), "/bin/sh", {"/bin/sh"}, "/opt/kestrova"},
        {"program looked up in PATH", entry("Exec=sh -c true\n"), programInPath("sh"), {"sh", "-c", "true"},
         "/opt/kestrova"},
        {"Path sets the working directory", entry("Exec=/bin/sh\nPath=/var/tmp\n"), "/bin/sh", {"/bin/sh"}, "/var/tmp"},
        {"TryExec that exists", entry("TryExec=sh\nExec=/bin/sh\n"), "/bin/sh", {"/bin/sh"}, "/opt/kestrova"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto command = desktopEntryCommand(testCase.contents, entryPath);
        // Getting the wrong alternative below would throw, so a mismatch ends the test here.
        ASSERT_TRUE(std::holds_alternative<LaunchCommand>(command));
        const auto& launch = std::get<LaunchCommand>(command);
        // The executable is the resolved path, while the first argument stays as the entry wrote
        // it: "sh" in the PATH row.
        EXPECT_EQ(launch.executable, testCase.executable);
        EXPECT_EQ(launch.arguments, testCase.arguments);
        EXPECT_EQ(launch.workingDirectory, testCase.workingDirectory);
    }
}

TEST(DesktopEntryCommand, RefusesEntriesThatStartNothing) {
    struct Case {
        const char* name;
        std::string contents;
        OpenFailure::Reason reason;
    };
    // The reasons separate an entry that names no usable command from a program that is missing
    // and from one that exists but cannot be run. A missing TryExec refuses the entry even though
    // its Exec would work. The /tmp row matters because directories usually carry execute
    // permission, so checking that alone would accept it.
    const Case cases[] = {
        {"not a key file", "Exec=/bin/sh\n", OpenFailure::Reason::nothingToLaunch},
        {"another group only", "[Other]\nType=Application\nExec=/bin/sh\n", OpenFailure::Reason::nothingToLaunch},
        {"a link", "[Desktop Entry]\nType=Link\nURL=https://example.org/\nExec=/bin/sh\n",
         OpenFailure::Reason::nothingToLaunch},
        {"no Type", "[Desktop Entry]\nExec=/bin/sh\n", OpenFailure::Reason::nothingToLaunch},
        {"no Exec", entry(""), OpenFailure::Reason::nothingToLaunch},
        {"only field codes", entry("Exec=%U\n"), OpenFailure::Reason::nothingToLaunch},
        {"unterminated quote", entry("Exec=\"/bin/sh -c true\n"), OpenFailure::Reason::nothingToLaunch},
        {"program nowhere in PATH", entry("Exec=kestrova-no-such-program\n"), OpenFailure::Reason::notFound},
        {"absolute program missing", entry("Exec=/kestrova/no/such/program\n"), OpenFailure::Reason::notFound},
        {"TryExec missing", entry("TryExec=kestrova-no-such-program\nExec=/bin/sh\n"), OpenFailure::Reason::notFound},
        {"program not executable", entry("Exec=/etc/passwd\n"), OpenFailure::Reason::notExecutable},
        {"program is a directory", entry("Exec=/tmp\n"), OpenFailure::Reason::notExecutable},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto command = desktopEntryCommand(testCase.contents, entryPath);
        ASSERT_TRUE(std::holds_alternative<OpenFailure>(command));
        EXPECT_EQ(std::get<OpenFailure>(command).reason, testCase.reason);
    }
}

} // namespace
} // namespace kestrova::platform

/*
 * Keeps the tests off the user's real desktop and records which folders they open. A global test
 * environment points HOME, the XDG variables and the bus address into a temporary directory and
 * installs a shell script there as the default folder handler. Each run of the script leaves a
 * file in recordDirectory, which openedFolders() reads and forgetOpenedFolders() clears.
 */
#include "IsolatedDesktopEnvironment.h"

#include "DesktopTestFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrova::desktoptest {
namespace {

namespace fs = std::filesystem;

// GLib reads the XDG variables once and keeps them, so they are set before any test runs.
class IsolatedDesktop final : public ::testing::Environment {
public:
    void SetUp() override {
        directory_ = std::make_unique<TemporaryDirectory>();
        const fs::path& root = directory_->path();
        recordDirectory = root / "opened-folders";
        fs::create_directories(recordDirectory);
        for (const char* name : {"data", "config", "cache", "system-data", "system-config"}) {
            fs::create_directories(root / name);
        }
        fs::create_directories(root / "runtime");
        // The XDG specification wants the runtime directory open to its owner alone, which the
        // default creation mode does not ensure.
        fs::permissions(root / "runtime", fs::perms::owner_all);

        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "system-data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "system-config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "runtime/no-bus").string()).c_str(), 1);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_STARTUP_ID"}) {
            ::unsetenv(name);
        }

        const fs::path handler = root / "open-folder";
        // The script writes its arguments to a dot-file named after its process id and then
        // renames it, so process 4321 writes .4321 and moves it to 4321. A reader therefore never
        // sees a half-written record under the final name.
        writeFile(handler,
                  "#!/bin/sh\n"
                  "dir='" + recordDirectory.string() + "'\n"
                  "printf '%s\\n' \"$@\" > \"$dir/.$$\" && mv \"$dir/.$$\" \"$dir/$$\"\n",
                  0755);
        writeFile(root / "data/applications/kestrova-test-folders.desktop",
                  "[Desktop Entry]\nType=Application\nName=Folders\nNoDisplay=true\n"
                  "MimeType=inode/directory;\nExec=" + handler.string() + " %f\n");
        writeFile(root / "config/mimeapps.list",
                  "[Default Applications]\ninode/directory=kestrova-test-folders.desktop\n");
    }

    void TearDown() override { directory_.reset(); }

    static inline fs::path recordDirectory;

private:
    std::unique_ptr<TemporaryDirectory> directory_;
};

// The initialiser does the work: it registers the environment before main runs, and GoogleTest
// then owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new IsolatedDesktop);

} // namespace

std::vector<std::string> openedFolders() {
    std::vector<std::string> uris;
    std::error_code error;
    // With the error code, a directory that cannot be read ends the loop and gives an empty list
    // instead of an exception.
    for (fs::directory_iterator entry(IsolatedDesktop::recordDirectory, error), end; !error && entry != end;
         entry.increment(error)) {
        // Dot-files are records the script has not finished yet.
        if (entry->path().filename().string().front() != '.') {
            std::string text = readFile(entry->path());
            while (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            uris.push_back(text);
        }
    }
    return uris;
}

void forgetOpenedFolders() {
    for (const auto& entry : fs::directory_iterator(IsolatedDesktop::recordDirectory)) {
        fs::remove(entry.path());
    }
}

} // namespace kestrova::desktoptest

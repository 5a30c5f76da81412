#pragma once

#include "app/PresenterAppDelegate.h"
#include "app/PresenterArguments.h"
#include "platform/headless/HeadlessApplication.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kestrova::testing {

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A presenter on the headless backend, with a real session directory. The virtual wall clock
// starts at zero, so elapsed times are exact.
class PresenterFixture : public ::testing::Test {
protected:
    void SetUp() override { sessionDirectory = temporary.path() / "session"; }

    app::PresenterArguments argumentsWith(std::vector<std::string_view> extra = {}) {
        sessionPath = sessionDirectory.string();
        std::vector<std::string_view> words{"presenter", "--session-dir", sessionPath, "--app-path", "/opt/kestrova.app"};
        words.insert(words.end(), extra.begin(), extra.end());
        return *app::PresenterArguments::parse(words);
    }

    // Creates the delegate at the current virtual time, without launching.
    void create(std::vector<std::string_view> extra = {"--source-version", "1.2.0", "--target-version", "1.3.0"}) {
        delegate = std::make_shared<app::PresenterAppDelegate>(argumentsWith(std::move(extra)), application);
        application.setDelegate(delegate);
    }

    // Creates the delegate, makes the session directory and finishes launching.
    void launch(std::vector<std::string_view> extra = {"--source-version", "1.2.0", "--target-version", "1.3.0"}) {
        create(std::move(extra));
        std::filesystem::create_directories(sessionDirectory);
        application.finishLaunching();
    }

    void advance(platform::Seconds seconds) { application.clock().advance(seconds); }
    // Advances to the poll tick at `elapsed` seconds after creation (launch at time zero).
    void advanceToElapsed(platform::Seconds elapsed) { advance(elapsed - application.clock().uptime()); }

    void touch(std::string_view name) { writeFile(sessionDirectory / name, ""); }
    bool exists(std::string_view name) const { return std::filesystem::exists(sessionDirectory / name); }

    std::string title() const { return delegate->titleLabel->stringValue(); }
    std::string detail() const { return delegate->detailLabel->stringValue(); }
    std::string footer() const { return delegate->footerLabel->stringValue(); }

    TemporaryDirectory temporary;
    std::filesystem::path sessionDirectory;
    std::string sessionPath;
    platform::headless::HeadlessApplication application;
    std::shared_ptr<app::PresenterAppDelegate> delegate;
};

} // namespace kestrova::testing

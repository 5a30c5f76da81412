// Any argument vector: either no record, or a record whose invariants hold, and whose versions
// reach the footer label, at launch and on success, only as displayable text.
#include "DisplayableText.h"
#include "app/PresenterAppDelegate.h"
#include "app/PresenterArguments.h"
#include "platform/FileManager.h"
#include "platform/TextServices.h"
#include "platform/headless/HeadlessApplication.h"
#include "progress/DisplayTexts.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using kestrova::fuzz::require;
using kestrova::fuzz::requireDisplayable;

bool isTrimmed(const std::string& text) { return kestrova::platform::trimmingWhitespaceAndNewlines(text) == text; }

} // namespace

// The input is the argument vector with its words separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words{"presenter"};
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        words.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    const auto parsed = kestrova::app::PresenterArguments::parse(words);
    if (!parsed) return 0;

    bool sawSession = false;
    bool sawApp = false;
    for (const auto word : words) {
        sawSession = sawSession || word == "--session-dir";
        sawApp = sawApp || word == "--app-path";
    }
    require(sawSession && sawApp);
    for (const auto* url : {&parsed->sessionDirectory, &parsed->appURL}) {
        require(url->path().size() > 1 || url->path() == "/");
        require(url->path().front() == '/');
    }
    require(parsed->sessionDirectory.hasDirectoryPath());
    // The application is a file URL only where something other than a directory is on disk.
    const std::string& appPath = parsed->appURL.path();
    const bool namesAFile = kestrova::platform::FileManager::fileExistsAtPath(appPath) &&
                            !kestrova::platform::FileManager::isDirectoryAtPath(appPath);
    require(parsed->appURL.hasDirectoryPath() == !namesAFile);
    if (parsed->logDirectory) {
        require(parsed->logDirectory->hasDirectoryPath());
        require(parsed->logDirectory->path().front() == '/');
    }
    require(isTrimmed(parsed->sourceVersion));
    require(isTrimmed(parsed->targetVersion));
    // Parsing is a pure function of its input (and of what is on disk, which stays as it is here).
    require(kestrova::app::PresenterArguments::parse(words) == parsed);

    // The window as the presenter builds it, and the footer as success words it.
    kestrova::platform::headless::HeadlessApplication application;
    const auto delegate = std::make_shared<kestrova::app::PresenterAppDelegate>(*parsed, application);
    delegate->buildWindow();
    requireDisplayable(delegate->footerLabel->stringValue());
    delegate->footerLabel->setStringValue(std::string(kestrova::progress::successFooterPrefix) + parsed->targetVersion);
    requireDisplayable(delegate->footerLabel->stringValue());
    return 0;
}

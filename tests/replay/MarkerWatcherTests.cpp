/*
 * Checks how the watcher tells that one of its named files has newly appeared or been replaced. It
 * takes the state of the directory when it is built, and each call of changed() compares with the
 * state at the call before and returns the names that differ. Files present at the start are
 * therefore not reported until they are replaced, and a removal is not reported at all.
 */
#include "replay/MarkerWatcher.h"

#include "PresenterFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrova::replay {
namespace {

using testing::TemporaryDirectory;
using testing::writeFile;
using Names = std::vector<std::string_view>;

class MarkerWatcherTest : public ::testing::Test {
protected:
    std::filesystem::path path(std::string_view name) const { return temporary.path() / name; }
    // As the presenter writes its markers: a new file renamed over the old one.
    void replaceAtomically(std::string_view name, std::string_view bytes) {
        // The temporary file lies in the same directory, so the rename stays on one file system
        // and swaps the file in one step. It also brings in a different file, which is what the
        // watcher has to notice even if the bytes are equal.
        writeFile(path(".tmp"), bytes);
        std::filesystem::rename(path(".tmp"), path(name));
    }
    // The moment of this call matters: files written before it are stale, files written after it
    // are news.
    MarkerWatcher watcher() const { return MarkerWatcher(temporary.path().string(), {"presenter-ready", "presenter-finished"}); }

    TemporaryDirectory temporary;
};

TEST_F(MarkerWatcherTest, ReportsEachAppearanceOnceAndIgnoresOtherNames) {
    auto markers = watcher();
    EXPECT_EQ(markers.changed(), Names{});
    writeFile(path("app-ready.json"), "{}");
    replaceAtomically("presenter-ready", "2026-01-01T00:00:00Z");
    EXPECT_EQ(markers.changed(), Names{"presenter-ready"});
    EXPECT_EQ(markers.changed(), Names{});
    replaceAtomically("presenter-finished", "2026-01-01T00:00:01Z");
    replaceAtomically("presenter-ready", "2026-01-01T00:00:01Z");
    // The names come in the order given to the watcher, not in the order of the writes:
    // presenter-finished was replaced first here.
    EXPECT_EQ(markers.changed(), (Names{"presenter-ready", "presenter-finished"}));
}

TEST_F(MarkerWatcherTest, AStaleFileCountsOnlyOnceReplacedEvenWithTheSameBytes) {
    replaceAtomically("presenter-ready", "2026-01-01T00:00:00Z");
    auto markers = watcher();
    EXPECT_EQ(markers.changed(), Names{});
    replaceAtomically("presenter-ready", "2026-01-01T00:00:00Z");
    EXPECT_EQ(markers.changed(), Names{"presenter-ready"});
}

TEST_F(MarkerWatcherTest, ExistenceIsWhatStatSees) {
    auto markers = watcher();
    std::filesystem::create_symlink(path("nowhere"), path("presenter-ready"));
    EXPECT_EQ(markers.changed(), Names{}) << "a dangling link is no file";
    std::filesystem::create_directory(path("presenter-finished"));
    EXPECT_EQ(markers.changed(), Names{"presenter-finished"}) << "a directory counts";
    std::filesystem::remove(path("presenter-finished"));
    EXPECT_EQ(markers.changed(), Names{});
    // The write creates the link's target; the link itself is unchanged, so the watcher must
    // follow it to see a file appear.
    writeFile(path("nowhere"), "x");
    EXPECT_EQ(markers.changed(), Names{"presenter-ready"}) << "the link now leads somewhere";
}

} // namespace
} // namespace kestrova::replay

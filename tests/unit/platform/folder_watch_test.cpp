// Watching a project folder: changes inside are seen, also in folders made later; changes behind a
// link out of the folder are not; a burst of changes settles only once the folder is quiet.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace brindle::platform {
namespace {

namespace fs = std::filesystem;

class FolderWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("brindle_watch_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "in/sub");
        fs::create_directories(base_ / "out");
        fs::create_symlink(base_ / "out", base_ / "in/outdir");
        std::string error;
        ASSERT_TRUE(watch_.Start((base_ / "in").string(), &error)) << error;
    }
    void TearDown() override { fs::remove_all(base_); }
    void Write(const fs::path& rel) { std::ofstream(base_ / rel) << "x"; }

    fs::path base_;
    FolderWatch watch_;
};

TEST_F(FolderWatchTest, SeesChangesInsideOnly) {
    EXPECT_FALSE(watch_.Changed());
    EXPECT_EQ(watch_.WatchedFolders(), 2u);  // in and in/sub; the link is not entered
    Write("out/file.txt");
    EXPECT_FALSE(watch_.Changed()) << "a change behind a link out of the folder";
    Write("in/sub/file.txt");
    EXPECT_TRUE(watch_.Changed());
    EXPECT_FALSE(watch_.Changed()) << "each change is told once";
    fs::create_directories(base_ / "in/new/deeper");
    EXPECT_TRUE(watch_.Changed());
    Write("in/new/deeper/file.txt");
    EXPECT_TRUE(watch_.Changed()) << "a folder made after the start";
}

// Where inotify cannot watch, the tree is polled: the same changes are seen (a file written, a
// folder made, a file removed), only later, and still nothing behind a link out of the folder.
TEST_F(FolderWatchTest, PollingSeesTheSameChangesInsideOnly) {
    FolderWatch polled;
    std::string error;
    ASSERT_TRUE(polled.Start((base_ / "in").string(), &error, true)) << error;
    EXPECT_TRUE(polled.Polling());
    EXPECT_NE(polled.Note().find("every 500 ms"), std::string::npos) << polled.Note();
    // Looks for up to 3 s (a poll every 500 ms): whether a change is seen.
    auto seen = [&polled] {
        for (int i = 0; i < 60; i++) {
            if (polled.Changed()) return true;
            ::usleep(50000);
        }
        return false;
    };
    Write("out/file.txt");
    EXPECT_FALSE(seen()) << "a change behind a link out of the folder";
    const std::function<void()> changes[] = {
        [&] { Write("in/sub/file.txt"); },
        [&] { std::ofstream(base_ / "in/sub/file.txt", std::ios::app) << "more"; },
        [&] { fs::create_directories(base_ / "in/new/deeper"); },
        [&] { Write("in/new/deeper/file.txt"); },
        [&] { fs::remove(base_ / "in/sub/file.txt"); },
    };
    for (size_t i = 0; i < std::size(changes); i++) {
        changes[i]();
        EXPECT_TRUE(seen()) << "change " << i;
        EXPECT_FALSE(polled.Changed()) << "change " << i << " is told once";
    }
}

TEST(FolderWatch, AFolderThatIsNotThereIsRefused) {
    FolderWatch w;
    std::string error;
    EXPECT_FALSE(w.Start("/nonexistent/brindle_watch", &error, true));
    EXPECT_NE(error.find("cannot watch"), std::string::npos) << error;
}

TEST(Debounce, SettlesOnceAfterTheFolderIsQuiet) {
    Debounce d(150);
    const struct {
        bool changed;
        int64_t now;
        bool settled;
    } kSteps[] = {
        {false, 0, false},   {true, 10, false},  {false, 100, false},  {true, 150, false},
        {false, 299, false}, {false, 300, true}, {false, 1000, false},
    };
    for (const auto& s : kSteps) EXPECT_EQ(d.Settled(s.changed, s.now), s.settled) << "at " << s.now;
}

}  // namespace
}  // namespace brindle::platform

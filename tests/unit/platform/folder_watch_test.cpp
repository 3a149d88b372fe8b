// Watching a project folder: changes inside are seen, also in folders made later; changes behind a
// link out of the folder are not; a burst of changes settles only once the folder is quiet.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

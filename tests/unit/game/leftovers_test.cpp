// Leftovers of killed runs: temporary folders and half-written saved games whose owner is gone
// are removed at start; anything of a live run, of the earlier unnamed kind while it is young,
// links and other programs' files stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/tempdir.h"
#include "platform/files.h"
#include "platform/stale_files.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Makes the item look as if it had not changed for two days.
void Age(const fs::path& p) {
    const timespec old{std::time(nullptr) - 2 * platform::kStaleAgeSeconds, 0};
    const timespec times[2] = {old, old};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The id of a process that has ended.
pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class Leftovers : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brindle_left_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::vector<std::string> Removed() const {
        std::vector<std::string> sorted = removed_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    std::function<void(const std::string&)> Note() {
        return [this](const std::string& p) { removed_.push_back(fs::path(p).filename().string()); };
    }
    fs::path root_;
    std::vector<std::string> removed_;
};

TEST_F(Leftovers, TemporaryFoldersOfGoneRunsOnly) {
    const std::string gone = std::to_string(GonePid()), live = std::to_string(::getpid());
    struct Case {
        const char* name;
        const std::string* owner;  // the pid in the lock file; null: no lock file
        bool old;
        bool removed;
    } cases[] = {
        {"bd_ttt_1", &gone, false, true},   // killed run
        {"bd_ttt_2", &live, true, false},   // a run still alive, however old
        {"bd_ttt_3", nullptr, true, true},  // no lock (an earlier version) and old
        {"bd_ttt_4", nullptr, false, false}, {"other_5", &gone, true, false},  // not our name
    };
    for (const Case& c : cases) {
        fs::create_directories(root_ / c.name / "sub");
        Write(root_ / c.name / "sub" / "f.wav", "x");
        if (c.owner) Write(root_ / (std::string(c.name) + ".lock"), *c.owner + "\n");
        if (c.old) Age(root_ / c.name);
    }
    // A link of our name to a folder elsewhere is never followed nor removed.
    fs::create_directories(root_ / "victim");
    Write(root_ / "victim" / "keep.txt", "keep");
    fs::create_directory_symlink(root_ / "victim", root_ / "bd_ttt_6");
    Age(root_ / "bd_ttt_6");
    // This run's own folder stays, and so does its lock.
    TempDir own;
    TempDirOptions options;
    options.getenv = [this](const char*) { return root_.string(); };
    ASSERT_TRUE(own.Create(options));
    EXPECT_TRUE(fs::exists(own.Path() + ".lock"));
    EXPECT_EQ(own.RemoveStale(root_.string(), Note()), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(!fs::exists(root_ / c.name), c.removed) << c.name;
        if (c.removed) {
            EXPECT_FALSE(fs::exists(root_ / (std::string(c.name) + ".lock"))) << c.name;
        }
    }
    EXPECT_EQ(Removed(), (std::vector<std::string>{"bd_ttt_1", "bd_ttt_3"})) << "each removal is reported";
    EXPECT_TRUE(fs::exists(root_ / "victim" / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(root_ / "bd_ttt_6"));
    EXPECT_TRUE(fs::is_directory(own.Path()));
    const std::string ownPath = own.Path();
    own.Delete();
    EXPECT_FALSE(fs::exists(ownPath + ".lock")) << "the lock goes with its folder";
}

TEST_F(Leftovers, HalfWrittenSavesOfGoneWriters) {
    const std::string gone = std::to_string(GonePid()), live = std::to_string(::getpid());
    const std::string save("\x1c\x02\0\0", 4);  // a saved game begins with its version, 540
    struct Case {
        std::string name;
        std::string content;
        bool old;
        bool removed;
    } cases[] = {
        {".game.sav.brindle-" + gone + ".Ab12Cd", "partial", false, true},
        {".game.sav.brindle-" + live + ".Ab12Cd", "partial", true, false},  // being written now
        {".game.sav.Xy34Zw", save + "rest", true, true},                    // earlier kind, old
        {".game.sav.Xy34Zv", save + "rest", false, false},                  // earlier kind, young
        {".notes.txt.Qq12Rr", "not a save", true, false},                   // someone else's
        {"game.sav", save, true, false},
    };
    for (const Case& c : cases) {
        Write(root_ / c.name, c.content);
        if (c.old) Age(root_ / c.name);
    }
    auto isSave = [&save](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::string head(4, '\0');
        return in.read(head.data(), 4) && head == save;
    };
    EXPECT_EQ(platform::RemoveStaleWriteTemporaries(root_.string(), isSave, Note()), 2);
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(root_ / c.name), c.removed) << c.name;
    // A durable write leaves no temporary file, and its own would name this process.
    ASSERT_TRUE(platform::WriteFileDurably((root_ / "new.sav").string(), std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(platform::WriteTemporaryPattern(root_.string(), "new.sav"),
              root_.string() + "/.new.sav.brindle-" + live + ".XXXXXX");
    EXPECT_EQ(platform::RemoveStaleWriteTemporaries(root_.string(), isSave, Note()), 0);
}

}  // namespace
}  // namespace brindle

// A fresh user store whose run was killed is removed by the next run that makes one; the stores of
// live runs, stores named on a command line and other programs' folders stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stale_files.h"
#include "runner/user_store.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

class FreshStores : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("brindle_stores_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", root_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_) {
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::remove_all(root_);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

// The id of a process that has ended.
pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(FreshStores, OnlyStoresOfGoneRunsAreSwept) {
    const std::string gone = std::to_string(GonePid()), live = std::to_string(::getpid());
    struct Case {
        const char* name;
        const std::string* owner;  // the pid in the lock file; null: no lock file
        bool removed;
    } cases[] = {
        {"brindle-store-Ab12Cd", &gone, true},     // killed run
        {"brindle-store-Ef34Gh", &live, false},    // a run still alive
        {"brindle-store-Ij56Kl", nullptr, false},  // no lock: perhaps a store named by --user-store
        {"brindle-store-x", &gone, false},         // not a fresh store's name
        {"other-Mn78Op", &gone, false},
    };
    for (const Case& c : cases) {
        fs::create_directories(root_ / c.name / "key");
        std::ofstream(root_ / c.name / "key" / "values.json") << "{}";
        if (c.owner) std::ofstream(root_ / (std::string(c.name) + ".lock")) << *c.owner << "\n";
        const timespec old{std::time(nullptr) - 2 * platform::kStaleAgeSeconds, 0};
        const timespec times[2] = {old, old};
        ::utimensat(AT_FDCWD, (root_ / c.name).c_str(), times, 0);
    }
    std::ofstream(root_ / "brindle-store-Qr90St.lock") << gone << "\n";  // a lock without its folder
    std::vector<std::string> removed;
    auto note = [&removed](const std::string& p) { removed.push_back(fs::path(p).filename().string()); };
    EXPECT_EQ(UserStore::RemoveStale(root_.string(), note), 1);
    EXPECT_EQ(removed, std::vector<std::string>{"brindle-store-Ab12Cd"});
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(root_ / c.name), c.removed) << c.name;
    EXPECT_FALSE(fs::exists(root_ / "brindle-store-Ab12Cd.lock"));
    EXPECT_FALSE(fs::exists(root_ / "brindle-store-Qr90St.lock"));
    EXPECT_TRUE(fs::exists(root_ / "brindle-store-Ef34Gh.lock"));
}

// A run killed outright (SIGKILL) cannot clean up: the next fresh store removes what it left.
TEST_F(FreshStores, AKilledRunsStoreGoesWithTheNextRun) {
    const pid_t child = ::fork();
    if (child == 0) {
        UserStore store("", true);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Names();
    ASSERT_EQ(left.size(), 2u) << "the store and its lock";
    EXPECT_EQ(left[1], left[0] + ".lock");
    {
        UserStore next("", true);
        const std::vector<std::string> now = Names();
        ASSERT_EQ(now.size(), 2u) << "only the new store and its lock";
        EXPECT_EQ(root_ / now[0], fs::path(next.Dir()));
        EXPECT_NE(now[0], left[0]);
    }
    EXPECT_TRUE(Names().empty()) << "an orderly end removes the store and its lock";
    // A store named on the command line is neither locked nor removed.
    { UserStore named((root_ / "mine").string(), true); }
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace brindle

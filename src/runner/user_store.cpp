#include "runner/user_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <system_error>

#include "game/tempdir.h"
#include "platform/stale_files.h"
#include "platform/trace.h"

namespace brindle {

namespace {

constexpr char kFreshPrefix[] = "brindle-store-";
constexpr char kLockSuffix[] = ".lock";

}  // namespace

UserStore::UserStore(const std::string& named, bool fresh) {
    if (!named.empty()) {
        dir_ = std::filesystem::absolute(named).lexically_normal().string();
        return;
    }
    if (!fresh) return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    RemoveStale(base, [](const std::string& path) { Trace_Write("Removed the leftover " + path); });
    std::string pattern = base + "/" + kFreshPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "Note: cannot make a fresh user store in %s; using your own.\n",
                     pattern.c_str());
        return;
    }
    dir_ = pattern;
    removeAtEnd_ = pattern;
    // Beside the folder, a lock names this run: a later run removes the folder should this one be
    // killed before it can.
    platform::WriteLockFile(pattern + kLockSuffix);
}

UserStore::~UserStore() {
    if (removeAtEnd_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(removeAtEnd_, ec);
    ::unlink((removeAtEnd_ + kLockSuffix).c_str());
}

int UserStore::RemoveStale(const std::string& base, const std::function<void(const std::string&)>& removed) {
    static const std::regex fresh(std::string(kFreshPrefix) + "[A-Za-z0-9]{6}");
    StaleFolders which;
    which.ours = [](const std::string& leaf) { return std::regex_match(leaf, fresh); };
    // A folder without a lock may be a store named on a command line: only locked ones go.
    which.oldWithoutLock = false;
    return RemoveStaleFolders(base, which, removed);
}

}  // namespace brindle

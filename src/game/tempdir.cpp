#include "game/tempdir.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/datafile.h"
#include "platform/stale_files.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTempDepth = 256;
constexpr std::string_view kLockSuffix = ".lock";

std::string ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string TrimLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// Removes everything inside the open folder dfd. Entries are reached through descriptors only,
// never by path text, and symbolic links are removed as links, never followed.
void DeleteBelow(int dfd, int depth) {
    std::vector<std::string> names;
    int listFd = ::dup(dfd);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dfd, name.c_str(), 0);
            continue;
        }
        if (depth >= kMaxTempDepth) continue;
        int sub = ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        DeleteBelow(sub, depth + 1);
        ::close(sub);
        ::unlinkat(dfd, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

std::string TempDir::BaseFolder(const TempDirOptions& options) {
    if (!options.exeDir.empty()) {
        std::ifstream in(fs::path(options.exeDir) / "tempdir.txt");
        std::string line;
        if (in && std::getline(in, line)) return DataFile_NormalisePath(TrimLineEnd(line));
    }
    auto env = options.getenv ? options.getenv : ProcessEnv;
    for (const char* name : {"TMPDIR", "temp", "tmp"}) {
        std::string v = env(name);
        if (!v.empty()) return v;
    }
    return "/tmp";
}

bool TempDir::TryBase(const std::string& base) {
    if (base.empty()) return false;
    std::uniform_int_distribution<int> below(0, 99999);
    std::error_code ec;
    fs::create_directories(base, ec);
    const std::string prefix = base + (base.back() == '/' ? "" : "/") + "bd_ttt_";
    for (int tries = 0; tries < 1000; tries++) {
        // mkdir is atomic: a name somebody else holds (folder, file or link) is never reused.
        std::string candidate = prefix + std::to_string(below(rng_));
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        path_ = fs::absolute(candidate, ec).lexically_normal().string();
        if (ec) path_ = candidate;
        // Beside the folder, a lock file names its owner: a later run removes a folder whose
        // owner is gone (killed before it could clean up).
        platform::WriteLockFile(path_ + std::string(kLockSuffix));
        return true;
    }
    return false;
}

bool TempDir::Create(const TempDirOptions& options) {
    Delete();
    uint32_t seed = options.seed;
    if (seed == 0) seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    rng_.seed(seed);
    if (TryBase(BaseFolder(options)) || TryBase("/tmp") || TryBase(fs::current_path().string())) return true;
    if (options.error) options.error(kTempDirFailedMessage);
    return false;
}

std::string TempDir::UniqueFile(std::string_view suffix) {
    std::uniform_int_distribution<int> below(0, 99999);
    std::error_code ec;
    std::string name;
    do {
        name = path_ + "/a" + std::to_string(below(rng_)) + std::string(suffix);
    } while (fs::exists(name, ec));
    return name;
}

void TempDir::Delete() {
    if (path_.empty()) return;
    const fs::path path(path_);
    path_.clear();
    const std::string parent = path.parent_path().string(), leaf = path.filename().string();
    int pfd = ::open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pfd < 0) return;
    // Only the very folder made at start is cleaned: a link or another folder put in its place
    // is left alone, with everything it leads to.
    int dfd = ::openat(pfd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (dfd >= 0 && ::fstat(dfd, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
        DeleteBelow(dfd, 0);
        ::unlinkat(pfd, leaf.c_str(), AT_REMOVEDIR);
        ::unlinkat(pfd, (leaf + std::string(kLockSuffix)).c_str(), 0);
    }
    if (dfd >= 0) ::close(dfd);
    ::close(pfd);
}

namespace {

const std::regex kTempFolder(R"(bd_ttt_[0-9]{1,5})");

// Removes one folder of the base with everything in it, without following links.
bool RemoveFolder(const std::string& base, const std::string& leaf) {
    int pfd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pfd < 0) return false;
    int dfd = ::openat(pfd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = false;
    if (dfd >= 0) {
        DeleteBelow(dfd, 0);
        ::close(dfd);
        ok = ::unlinkat(pfd, leaf.c_str(), AT_REMOVEDIR) == 0;
    }
    ::close(pfd);
    return ok;
}

// A folder of another run is stale when the process its lock names is gone, or, with no lock,
// when it is old (if such folders count); only this user's real folders count.
bool StaleFolder(const std::string& path, bool oldWithoutLock) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    const std::string lock = path + std::string(kLockSuffix);
    if (const int64_t pid = platform::ReadLockFile(lock)) return platform::ProcessGone(pid);
    return oldWithoutLock && !fs::exists(fs::symlink_status(lock)) && platform::OwnOldItem(path);
}

}  // namespace

int RemoveStaleFolders(const std::string& base, const StaleFolders& which,
                       const std::function<void(const std::string&)>& removed) {
    std::error_code ec;
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        const std::string leaf = e.path().filename().string();
        const std::string path = (fs::path(base) / leaf).string();
        // A lock left without its folder (killed between the two removals) goes quietly.
        if (leaf.ends_with(kLockSuffix)) {
            const std::string folder = path.substr(0, path.size() - kLockSuffix.size());
            if (which.ours(leaf.substr(0, leaf.size() - kLockSuffix.size())) &&
                !fs::exists(fs::symlink_status(folder)) &&
                platform::ProcessGone(platform::ReadLockFile(path)))
                ::unlink(path.c_str());
            continue;
        }
        if (!which.ours(leaf) ||
            (!which.keep.empty() && fs::path(path).lexically_normal() == fs::path(which.keep)))
            continue;
        if (!StaleFolder(path, which.oldWithoutLock) || !RemoveFolder(base, leaf)) continue;
        // Its lock, when it had one, goes with it.
        const std::string lock = path + std::string(kLockSuffix);
        struct stat st {};
        if (::lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(lock.c_str());
        count++;
        if (removed) removed(path);
    }
    return count;
}

int TempDir::RemoveStale(const std::string& base,
                         const std::function<void(const std::string&)>& removed) const {
    StaleFolders which;
    which.ours = [](const std::string& leaf) { return std::regex_match(leaf, kTempFolder); };
    which.oldWithoutLock = true;
    which.keep = path_;
    return RemoveStaleFolders(base, which, removed);
}

}  // namespace brindle

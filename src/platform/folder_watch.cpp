/*
 * Tells a caller whether anything under a project folder changed since it last asked. Start
 * prefers inotify, with one watch per real folder added recursively; a list of watch descriptors
 * and their paths lets folders created later be watched too. When inotify cannot start, hits the
 * user's watch limit or polling is asked for, the tree is rescanned every kPollUs and lstat
 * snapshots are compared. Changed drains events without blocking, and Debounce turns a burst of
 * changes into one report after a quiet spell.
 */
#include "platform/folder_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace brindle::platform {

namespace {

// IN_DONT_FOLLOW keeps a link from being watched through, IN_ONLYDIR fails unless the path is a
// folder, and the SELF events report the watched folder itself being removed or moved.
constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
// Folders nested deeper than any project needs are not watched (and a loop of bind mounts ends).
constexpr int kMaxDepth = 32;
constexpr const char* kNoMoreWatches =
    "the system lets this user watch no more folders (fs.inotify.max_user_watches)";

int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsRealFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls fn(path, entry) for each entry of a folder but "." and ".."; fn returns false to stop.
template <typename Fn>
void ForEachEntry(const std::string& dir, Fn fn) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The callback gets the joined path; Scan returns false at its entry cap to stop the
        // listing.
        if (!fn(dir + "/" + name, *e)) break;
    }
    ::closedir(d);
}

}  // namespace

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Start(const std::string& root, std::string* error, bool poll) {
    root_ = root;
    struct stat st {};
    // lstat, so a root that is a link to a folder is refused as not a folder.
    const bool found = ::lstat(root.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
        if (error) *error = "cannot watch " + root + ": " + (found ? "not a folder" : std::strerror(errno));
        return false;
    }
    std::string why = "polling was asked for";
    // A failed inotify start leaves its reason in why, which the polling note then reports.
    if (!poll && StartInotify(why)) return true;
    StartPolling(why);
    return true;
}

bool FolderWatch::StartInotify(std::string& why) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (AddOne(root_)) AddTree(root_, 0);
    if (!folders_.empty() && !full_) return true;
    // Reached with no watch at all or with the limit hit; the partial set is dropped so that
    // polling covers the whole tree.
    why = full_ ? kNoMoreWatches : std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    folders_.clear();
    return false;
}

void FolderWatch::StartPolling(const std::string& why) {
    polling_ = true;
    note_ = "changes are not seen through inotify (" + why +
            "): the project folder's files are looked at every " + std::to_string(kPollUs / 1000) +
            " ms instead";
    // This first scan is the baseline, so nothing before it counts as a change.
    Scan(root_, 0, snapshot_);
    lastScanUs_ = NowUs();
}

// Entries beyond this many are not looked at (a project holds far fewer).
constexpr size_t kMaxPolledEntries = 200000;

// Links are looked at with lstat and never entered, as inotify's watch never follows them.
void FolderWatch::Scan(const std::string& dir, int depth, Snapshot& out) const {
    if (depth >= kMaxDepth) return;
    ForEachEntry(dir, [&](const std::string& path, const dirent&) {
        // At the cap every further entry is refused, so a huge tree yields a partial snapshot.
        if (out.size() >= kMaxPolledEntries) return false;
        struct stat st {};
        // An entry removed between readdir and lstat is skipped.
        if (::lstat(path.c_str(), &st) != 0) return true;
        out[path] = {int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                     int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec, int64_t{st.st_size},
                     uint64_t{st.st_ino}, uint32_t{st.st_mode}};
        if (S_ISDIR(st.st_mode)) Scan(path, depth + 1, out);
        return true;
    });
}

bool FolderWatch::PollChanged() {
    const int64_t now = NowUs();
    // Between scans the answer is false, so the main loop may call this every frame without
    // rescanning.
    if (now - lastScanUs_ < kPollUs) return false;
    lastScanUs_ = now;
    Snapshot fresh;
    Scan(root_, 0, fresh);
    const bool changed = fresh != snapshot_;
    snapshot_ = std::move(fresh);
    return changed;
}

bool FolderWatch::AddOne(const std::string& dir) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kMask);
    if (wd < 0) {
        // ENOSPC is the per-user watch limit; full_ stays set once hit, and Changed then switches
        // to polling.
        full_ = full_ || errno == ENOSPC;
        return false;
    }
    // inotify_add_watch returns the existing descriptor for a folder already watched, so a known
    // descriptor only gets its path updated.
    for (auto& [w, path] : folders_) {
        if (w == wd) {
            path = dir;
            return true;
        }
    }
    folders_.emplace_back(wd, dir);
    return true;
}

// Links are looked at with lstat and never entered: a link to a folder outside is not watched.
void FolderWatch::AddTree(const std::string& dir, int depth) {
    if (depth >= kMaxDepth) return;
    ForEachEntry(dir, [&](const std::string& path, const dirent& e) {
        // DT_UNKNOWN comes from file systems that leave d_type unfilled; lstat then decides, still
        // without following links.
        if (e.d_type == DT_DIR || (e.d_type == DT_UNKNOWN && IsRealFolder(path))) {
            if (AddOne(path)) AddTree(path, depth + 1);
        }
        return true;
    });
}

bool FolderWatch::Changed() {
    if (polling_) return PollChanged();
    if (fd_ < 0) return false;
    bool changed = false;
    // Aligned so that the casts to inotify_event below read properly aligned records.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the drain with -1.
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header plus len bytes of padded name, so the offset moves
            // past both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            // IN_IGNORED only says that a watch went away, such as with its deleted folder; it is
            // not a change itself.
            if (ev->mask & IN_IGNORED) continue;
            changed = true;
            // A folder made (or moved in) after the start is watched from now on.
            if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len > 0) {
                for (const auto& [wd, path] : folders_) {
                    if (wd != ev->wd) continue;
                    // ev->name is relative to the folder whose watch descriptor the event carries.
                    const std::string sub = path + "/" + ev->name;
                    if (IsRealFolder(sub) && AddOne(sub)) AddTree(sub, 1);
                    break;
                }
            }
        }
    }
    // A folder made since could not be watched: the whole tree is polled from now on.
    if (full_) {
        ::close(fd_);
        fd_ = -1;
        folders_.clear();
        StartPolling(kNoMoreWatches);
        // The switch itself is reported as a change, so the caller looks again once polling has
        // taken over.
        return true;
    }
    return changed;
}

// True once after a change, when quietUs_ has passed with no further change; each change restarts
// the wait. With quietUs_ 200000 and changes at 0 and 150000, the first call at or after 350000
// returns true.
bool Debounce::Settled(bool changed, int64_t nowUs) {
    if (changed) {
        pending_ = true;
        last_ = nowUs;
        return false;
    }
    if (pending_ && nowUs - last_ >= quietUs_) {
        pending_ = false;
        return true;
    }
    return false;
}

}  // namespace brindle::platform

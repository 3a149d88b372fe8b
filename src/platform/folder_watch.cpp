#include "platform/folder_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindle::platform {

namespace {

constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
// Folders nested deeper than any project needs are not watched (and a loop of bind mounts ends).
constexpr int kMaxDepth = 32;

bool IsRealFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Start(const std::string& root, std::string* error) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    root_ = root;
    if (!AddOne(root)) {
        if (error) *error = "cannot watch " + root + ": " + std::strerror(errno);
        return false;
    }
    AddTree(root, 0);
    return true;
}

bool FolderWatch::AddOne(const std::string& dir) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kMask);
    if (wd < 0) {
        if (note_.empty() && errno == ENOSPC)
            note_ =
                "the system lets this user watch no more folders (fs.inotify.max_user_watches); changes "
                "beneath " +
                dir + " are not noticed";
        return false;
    }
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
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        if (e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && IsRealFolder(path))) {
            if (AddOne(path)) AddTree(path, depth + 1);
        }
    }
    ::closedir(d);
}

bool FolderWatch::Changed() {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_IGNORED) continue;
            changed = true;
            // A folder made (or moved in) after the start is watched from now on.
            if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len > 0) {
                for (const auto& [wd, path] : folders_) {
                    if (wd != ev->wd) continue;
                    const std::string sub = path + "/" + ev->name;
                    if (IsRealFolder(sub) && AddOne(sub)) AddTree(sub, 1);
                    break;
                }
            }
        }
    }
    return changed;
}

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

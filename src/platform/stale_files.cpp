/*
 * Finds and removes what a killed run left behind. Lock files hold a process id that ProcessGone
 * checks, and the temporary files of durable writes carry the writer's id in their name.
 * RemoveStaleWriteTemporaries lists the directory once. For each name it checks that the named
 * process is gone, or, for the older form without an id, falls back to age and the caller's isOurs
 * test. Only regular files of this user are removed.
 */
#include "platform/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <regex>
#include <vector>

namespace brindle::platform {

namespace {

// Group 1 is the writer's process id, up to 10 digits, and the whole name must match. Example:
// ".save.dat.brindle-4321.a1B2c3" gives 4321.
const std::regex kOwnedTemporary(R"(\..+\.brindle-([0-9]{1,10})\.[A-Za-z0-9]{6})");
// This pattern also matches owned names, so those are tested against kOwnedTemporary first.
const std::regex kOldTemporary(R"(\..+\.[A-Za-z0-9]{6})");

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// Uses lstat, so a symbolic link is never taken for its target.
bool OwnRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

bool WriteLockFile(const std::string& path) {
    // O_EXCL makes creation fail when the file exists, so only one process gets the lock;
    // O_NOFOLLOW refuses a link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool ok = ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    return ::close(fd) == 0 && ok;
}

int64_t ReadLockFile(const std::string& path) {
    std::ifstream in(path);
    int64_t pid = 0;
    // A missing file, text that is not a number, or a value of 0 or below all give 0.
    if (!(in >> pid) || pid <= 0) return 0;
    return pid;
}

bool ProcessGone(int64_t pid) {
    // Ids outside pid_t's range are never taken as gone. Signal 0 only tests for the process: a
    // permission error means it exists, so only ESRCH counts as gone.
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool OwnOldItem(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::getuid()) return false;
    return std::time(nullptr) - st.st_mtime >= kStaleAgeSeconds;
}

std::string WriteTemporaryPattern(const std::string& dir, const std::string& name) {
    return dir + "/." + name + ".brindle-" + std::to_string(::getpid()) + ".XXXXXX";
}

int RemoveStaleWriteTemporaries(const std::string& dir, const std::function<bool(const std::string&)>& isOurs,
                                const std::function<void(const std::string&)>& removed) {
    int count = 0;
    for (const std::string& name : Names(dir)) {
        std::smatch m;
        const std::string path = dir + "/" + name;
        bool stale = false;
        if (std::regex_match(name, m, kOwnedTemporary)) {
            // stoll cannot overflow with at most 10 digits, and ProcessGone rejects anything above
            // INT32_MAX.
            stale = ProcessGone(std::stoll(m[1].str())) && OwnRegularFile(path);
        } else if (std::regex_match(name, kOldTemporary)) {
            // Without isOurs, names of the older form are never removed.
            stale = OwnRegularFile(path) && OwnOldItem(path) && isOurs && isOurs(path);
        }
        // A file that disappeared after listing fails unlink and is not counted.
        if (stale && ::unlink(path.c_str()) == 0) {
            count++;
            if (removed) removed(path);
        }
    }
    return count;
}

}  // namespace brindle::platform

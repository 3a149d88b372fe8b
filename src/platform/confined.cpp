/*
 * Files are opened beneath a folder through its O_PATH handle. The kernel's openat2 is tried
 * first, and a component-by-component walk is used when openat2 is missing or rejected with EPERM.
 * Both paths report a refused link or escape as ELOOP or EXDEV, which LinkRefused recognises. Fd
 * owns each descriptor, so every early return closes it.
 */
#include "platform/confined.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace brindle::platform {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// The kernel resolves every component and refuses absolute links, ".." above the folder and
// links that point out of it; ENOSYS on kernels before 5.6.
int OpenAt2(int dirfd, const std::string& name, int flags, unsigned mode) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
    // openat2 refuses a nonzero mode unless a file may be created, so the mode is passed only with
    // O_CREAT or O_TMPFILE.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, name.c_str(), &how, sizeof how));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Without openat2: one component at a time from the folder's handle, following no link at all
// and never going up.
int WalkBeneath(int dirfd, std::string_view name, int flags, unsigned mode) {
    // Duplicated so that reset can close each walked folder without ever closing the caller's
    // handle.
    Fd dir(::dup(dirfd));
    if (dir.get() < 0) return -1;
    for (;;) {
        const size_t slash = name.find('/');
        const std::string part(name.substr(0, slash));
        if (part == "..") {
            errno = EXDEV;
            return -1;
        }
        // The last component gets the caller's flags; O_NOFOLLOW makes a final link fail with
        // ELOOP instead of being followed, even with O_CREAT.
        if (slash == std::string_view::npos) return ::openat(dir.get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        name.remove_prefix(slash + 1);
        if (part.empty() || part == ".") continue;
        int next = ::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // Only after openat failed is the entry examined, so errno is replaced just when the entry
        // really is a link.
        if (next < 0 && ::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            errno = ELOOP;  // a folder that is a link: not followed
        }
        if (next < 0) return -1;
        dir.reset(next);
    }
}

}  // namespace

int OpenBeneath(const std::string& dir, const std::string& name, int flags, unsigned mode) {
    if (name.empty() || name[0] == '/') {
        errno = EXDEV;
        return -1;
    }
    Fd base(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0) return -1;
    int fd = OpenAt2(base.get(), name, flags, mode);
    // Only these two errors fall back; openat2's own refusals, such as EXDEV or ELOOP, reach the
    // caller unchanged.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = WalkBeneath(base.get(), name, flags, mode);
    return fd;
}

int OpenBeneathByWalk(const std::string& dir, const std::string& name, int flags, unsigned mode) {
    if (name.empty() || name[0] == '/') {
        errno = EXDEV;
        return -1;
    }
    Fd base(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return base.get() < 0 ? -1 : WalkBeneath(base.get(), name, flags, mode);
}

bool LinkRefused(int err) {
    return err == ELOOP || err == EXDEV;
}

bool WriteAllAndClose(int fd, std::span<const uint8_t> bytes) {
    Fd file(fd);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // release hands the descriptor to an explicit close, so a write error reported only at close
    // still makes the result false.
    return ::close(file.release()) == 0;
}

bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes, const std::string& beneath) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    // With no folder given, the path is opened directly and links are followed; otherwise it is
    // confined and created with mode 0666.
    const int fd = beneath.empty() ? ::open(path.c_str(), flags | O_CLOEXEC, 0666) : OpenBeneath(beneath, path, flags);
    return fd >= 0 && WriteAllAndClose(fd, bytes);
}

}  // namespace brindle::platform

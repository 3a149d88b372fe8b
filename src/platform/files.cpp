#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <system_error>

#include "platform/stale_files.h"

namespace fs = std::filesystem;

namespace brindle::platform {

std::string ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExecutableDir() {
    std::string exe = ExecutablePath();
    if (exe.empty()) return ".";
    std::string dir = fs::path(exe).parent_path().string();
    return dir.empty() ? "." : dir;
}

std::string FileStem(const std::string& path) {
    return fs::path(path).stem().string();
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return (fs::path(dir) / name).string();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
    std::vector<uint8_t> data;
    if (ReadRegularFile(path, maxBytes, data) != ReadResult::kOk) return std::nullopt;
    return data;
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

uint64_t ExecutableImageEnd(const std::string& path) {
    std::vector<uint8_t> head;
    if (ReadRegularFilePart(path, 0, 64, head) != ReadResult::kOk || head.size() < 64) return 0;
    const uint8_t* h = head.data();
    if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[4] != 2 || h[5] != 1) return 0;
    auto le = [&h](int at, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | h[at + i];
        return v;
    };
    // 64-bit little-endian: e_shoff at 0x28, e_shentsize at 0x3A, e_shnum at 0x3C.
    return le(0x28, 8) + le(0x3A, 2) * le(0x3C, 2);
}

namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, std::min<size_t>(n, size_t{1} << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// What a file is when it is no regular file.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

template <typename Buffer>
ReadResult ReadLimited(const std::string& path, uint64_t maxBytes, Buffer& out, bool regularOnly = false) {
    out.clear();
    // Opening does not wait for a FIFO's writer; a regular file's size is known before reading.
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) return ReadResult::kCannotOpen;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return ReadResult::kCannotOpen;
    if (regularOnly && !S_ISREG(st.st_mode)) return ReadResult::kNotRegular;
    // Reads block again once open (a pipe without a writer yet would otherwise read as empty).
    ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    if (S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) > maxBytes) return ReadResult::kTooLarge;
        out.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(f.fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return ReadResult::kError;
        if (r == 0) return ReadResult::kOk;
        if (out.size() + static_cast<size_t>(r) > maxBytes) {
            out.clear();
            out.shrink_to_fit();
            return ReadResult::kTooLarge;
        }
        out.insert(out.end(), buf, buf + r);
    }
}

}  // namespace

std::string WhyNotRegularFile(const std::string& path) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) return std::strerror(errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : KindOf(st.st_mode);
}

ReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out) {
    return ReadLimited(path, maxBytes, out, true);
}

ReadResult ReadRegularFilePart(const std::string& path, uint64_t offset, size_t count, std::vector<uint8_t>& out) {
    out.clear();
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) return ReadResult::kCannotOpen;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return ReadResult::kCannotOpen;
    if (!S_ISREG(st.st_mode)) return ReadResult::kNotRegular;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (offset >= size) return ReadResult::kOk;
    out.resize(static_cast<size_t>(std::min<uint64_t>(count, size - offset)));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t r = ::pread(f.fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    out.resize(done);
    return ReadResult::kOk;
}

ReadResult ReadFileLimited(const std::string& path, uint64_t maxBytes, std::string& out) {
    return ReadLimited(path, maxBytes, out);
}
ReadResult ReadFileLimited(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out) {
    return ReadLimited(path, maxBytes, out);
}

bool WriteFileDurably(const std::string& path, std::span<const uint8_t> bytes) {
    const fs::path target(path);
    std::string dir = target.parent_path().string();
    if (dir.empty()) dir = ".";
    // A unique name made by mkstemp (O_EXCL): a link planted under a fixed name cannot redirect it.
    // The name carries the writer's process id, so that a later run can tell a leftover of a
    // killed writer from a write in progress.
    std::string tmp = WriteTemporaryPattern(dir, target.filename().string());
    Fd f(::mkstemp(tmp.data()));
    if (f.fd < 0) return false;
    ::fchmod(f.fd, 0644);
    bool ok = WriteAll(f.fd, bytes.data(), bytes.size()) && ::fsync(f.fd) == 0;
    ok = ::close(f.fd) == 0 && ok;
    f.fd = -1;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself lives in the folder: flush that too, so it survives a power loss.
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return d.fd < 0 || ::fsync(d.fd) == 0;
}

bool AppendLine(const std::string& path, const std::string& line) {
    // Opened and closed for every line, so the log survives a crash right after a write.
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    return std::fclose(f) == 0 && ok;
}

}  // namespace brindle::platform

#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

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
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const uint64_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return data;
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

uint64_t ExecutableImageEnd(const std::string& path) {
    uint8_t h[64] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
    if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[4] != 2 || h[5] != 1) return 0;
    auto le = [&h](int at, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | h[at + i];
        return v;
    };
    // 64-bit little-endian: e_shoff at 0x28, e_shentsize at 0x3A, e_shnum at 0x3C.
    return le(0x28, 8) + le(0x3A, 2) * le(0x3C, 2);
}

bool AppendLine(const std::string& path, const std::string& line) {
    // Opened and closed for every line, so the log survives a crash right after a write.
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    return std::fclose(f) == 0 && ok;
}

}  // namespace brindle::platform

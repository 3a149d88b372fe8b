// libFuzzer target for the project reader of `brindle build`: the input is a small archive of
// files (name line, size line, bytes; repeated) written into a fresh folder in memory (tmpfs),
// which is then read as a project and, when that works, written as a game.
// With BRINDLE_FUZZ_DIGEST set, each input prints a digest of the game written (or of the errors)
// to standard error, so that tests/fuzz/check_reset.sh can show that nothing of one input reaches
// the next.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "container.h"
#include "project.h"

using namespace brindle;
namespace fs = std::filesystem;

namespace {

// Safe relative paths only: the archive can name folders, never leave the project.
bool SafeName(const std::string& n) {
    if (n.empty() || n.size() > 128 || n[0] == '/') return false;
    for (const auto& part : fs::path(n))
        if (part == ".." || part == ".") return false;
    return n.find('\0') == std::string::npos;
}

void Unpack(std::string_view in, const fs::path& dir) {
    int files = 0;
    while (!in.empty() && files++ < 64) {
        size_t nl = in.find('\n');
        if (nl == std::string_view::npos) return;
        std::string name(in.substr(0, nl));
        in.remove_prefix(nl + 1);
        nl = in.find('\n');
        if (nl == std::string_view::npos) return;
        size_t n = 0;
        for (char c : in.substr(0, nl)) n = c >= '0' && c <= '9' ? n * 10 + size_t(c - '0') : n;
        in.remove_prefix(nl + 1);
        n = std::min(n, in.size());
        if (SafeName(name)) {
            std::error_code ec;
            fs::create_directories((dir / name).parent_path(), ec);
            std::ofstream(dir / name, std::ios::binary).write(in.data(), static_cast<std::streamsize>(n));
        }
        in.remove_prefix(n);
    }
}

// FNV-1a of the bytes, printed when a digest is asked for.
void PrintDigest(std::string_view bytes) {
    static const bool wanted = std::getenv("BRINDLE_FUZZ_DIGEST") != nullptr;
    if (!wanted) return;
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    std::fprintf(stderr, "digest %016llx\n", static_cast<unsigned long long>(hash));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // tmpfs keeps the files in memory: no disk between inputs.
    static const fs::path root = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                                 ("brindle_project_fuzz_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    Unpack(std::string_view(reinterpret_cast<const char*>(data), size), root);
    std::string result;
    try {
        GameFileContents c = tools::Project_Load(root);
        tools::ContainerOptions options;
        options.dataStart = 0;
        options.seed = 1;  // the same scrambling every time: an input always gives the same game
        const std::vector<uint8_t> game = tools::Container_Write(c, options);
        result.assign(game.begin(), game.end());
    } catch (const std::exception& e) {
        // The folder's name (it holds the process id) is left out of the messages.
        result = std::string("error ") + e.what();
        for (size_t at; (at = result.find(root.string())) != std::string::npos;) result.erase(at, root.string().size());
    }
    PrintDigest(result);
    return 0;
}

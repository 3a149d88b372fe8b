// libFuzzer target for the project reader of `brindle build`: the input is a small archive of
// files (name line, size line, bytes; repeated) unpacked into files held in memory (the reader's
// own file layer, no folder on disk), which are then read as a project and, when that works,
// written as a game.
// With BRINDLE_FUZZ_DIGEST set, each input prints a digest of the game written (or of the errors)
// to standard error, so that tests/fuzz/check_reset.sh can show that nothing of one input reaches
// the next.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container.h"
#include "project.h"
#include "project_files.h"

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

void Unpack(std::string_view in, const fs::path& dir, tools::MemoryFiles& files) {
    int count = 0;
    while (!in.empty() && count++ < 64) {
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
        // As on disk: a name that ends in "/" makes a folder, and a file never replaces a folder
        // or goes under a file.
        if (SafeName(name) && name.back() == '/') {
            files.AddFolder(dir / name);
        } else if (SafeName(name)) {
            files.Add(dir / name, std::string(in.substr(0, n)));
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
    static const fs::path root = "/brindle_project_fuzz";
    tools::MemoryFiles files;
    files.AddFolder(root);
    Unpack(std::string_view(reinterpret_cast<const char*>(data), size), root, files);
    std::string result;
    try {
        tools::ProjectProblems problems;
        tools::LoadOptions load;
        load.files = &files;
        GameFileContents c = tools::Project_Load(root, problems, load);
        if (!problems.errors.empty()) {
            std::string all;
            for (const std::string& e : problems.errors) all += (all.empty() ? "" : "\n") + e;
            throw tools::BuildError(all);
        }
        tools::ContainerOptions options;
        options.dataStart = 0;
        options.seed = 1;  // the same scrambling every time: an input always gives the same game
        const std::vector<uint8_t> game = tools::Container_Write(c, options);
        result.assign(game.begin(), game.end());
    } catch (const std::exception& e) {
        result = std::string("error ") + e.what();
    }
    PrintDigest(result);
    return 0;
}

/*
 * Makes a per-run temporary folder with a random name, hands out unused file names inside it, and
 * deletes it with everything below. Create chooses the base folder from tempdir.txt beside the
 * executable, then the environment, then fixed fallbacks. It also seeds rng_, which both folder
 * and file naming draw from, so Create must run before UniqueFile. Delete only removes files that
 * lie below the folder it made.
 */
#include "runner/tempdir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runner/datafile.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

std::string ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string TrimLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// Deletes entries below dir; files only when dir lies inside root. Symbolic links are removed
// as links and never followed, so nothing outside the folder can be reached through one.
void DeleteTree(const fs::path& dir, const std::string& root) {
    std::error_code ec;
    // Delete passes path_ as both dir and root, so every entry it reaches counts as inside.
    const bool inside = dir.string().rfind(root, 0) == 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st)) {
            DeleteTree(it->path(), root);
        } else if (inside) {
            fs::remove(it->path(), ec);
        }
    }
    fs::remove(dir, ec);
}

}  // namespace

std::string TempDir::BaseFolder(const TempDirOptions& options) {
    if (!options.exeDir.empty()) {
        std::ifstream in(fs::path(options.exeDir) / "tempdir.txt");
        std::string line;
        // Only the first line of tempdir.txt is used; its trailing CR and LF are stripped before
        // the path is normalised.
        if (in && std::getline(in, line)) return DataFile_NormalisePath(TrimLineEnd(line));
    }
    auto env = options.getenv ? options.getenv : ProcessEnv;
    // The first non-empty variable wins; if none is set, the base is /tmp.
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
    std::string candidate;
    // If all 1000 names are taken, the last candidate is kept anyway. create_directories then
    // returns false for that existing folder, so this base fails.
    for (int tries = 0; tries < 1000; tries++) {
        candidate = base + (base.back() == '/' ? "" : "/") + "bd_ttt_" + std::to_string(below(rng_));
        if (!fs::exists(candidate, ec)) break;
    }
    if (!fs::create_directories(candidate, ec) || ec) return false;
    // The path is stored absolute and normalised, so later changes of the working folder do not
    // affect UniqueFile or Delete. On error the raw candidate is kept instead.
    path_ = fs::absolute(candidate, ec).lexically_normal().string();
    if (ec) path_ = candidate;
    return true;
}

bool TempDir::Create(const TempDirOptions& options) {
    Delete();
    uint32_t seed = options.seed;
    // A seed of 0 takes one from the steady clock, so runs differ. A fixed seed repeats the same
    // folder and file names.
    if (seed == 0) seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    rng_.seed(seed);
    // Bases are tried in order: the chosen one, then /tmp, then the current folder. The error
    // callback is called only when all three fail.
    if (TryBase(BaseFolder(options)) || TryBase("/tmp") || TryBase(fs::current_path().string())) return true;
    if (options.error) options.error(kTempDirFailedMessage);
    return false;
}

std::string TempDir::UniqueFile(std::string_view suffix) {
    std::uniform_int_distribution<int> below(0, 99999);
    std::error_code ec;
    std::string name;
    // Tries until a free name turns up; names are "a", a number from 0 to 99999 and the suffix,
    // for example a4217.png.
    do {
        name = path_ + "/a" + std::to_string(below(rng_)) + std::string(suffix);
    } while (fs::exists(name, ec));
    return name;
}

void TempDir::Delete() {
    if (path_.empty()) return;
    DeleteTree(path_, path_);
    path_.clear();
}

}  // namespace brindle

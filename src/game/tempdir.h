#pragma once
// The process's private temporary directory: a fresh "bd_ttt_" folder below a base folder, used
// by included files, extension packages, sounds that must exist as files and `temp_directory`.
// It is removed, with everything in it, when the owner goes away.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr std::string_view kTempDirFailedMessage =
    "Failed to create temp dir. This can cause serious problems with sounds, etc.";

struct TempDirOptions {
    std::string exeDir;  // folder of the executable, where "tempdir.txt" may name the base
    // Environment lookup (nullptr: the process environment); returns empty when unset.
    std::function<std::string(const char*)> getenv;
    // Shown once when no folder could be made (may be empty).
    std::function<void(std::string_view)> error;
    uint32_t seed = 0;  // 0: seed from the clock
};

// Which folders of a base a sweep takes for leftovers of killed runs: those whose name ours
// accepts and whose lock file beside them (the name + ".lock") names a process that is gone;
// with oldWithoutLock also old ones without a lock (made before there were locks). keep stays.
struct StaleFolders {
    std::function<bool(const std::string& leaf)> ours;
    bool oldWithoutLock = false;
    std::string keep;
};

// Removes such folders with everything in them (links are never followed), and the locks left
// without their folder. Each path removed goes to removed; returns how many.
int RemoveStaleFolders(const std::string& base, const StaleFolders& which,
                       const std::function<void(const std::string&)>& removed);

class TempDir {
  public:
    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() { Delete(); }

    // TempDir_Create: tries the base (tempdir.txt, then TMPDIR), then "/tmp", then the current
    // folder. False, after reporting, when all three fail.
    bool Create(const TempDirOptions& options);
    // TempDir_Path: the folder, without a trailing separator; empty when there is none.
    const std::string& Path() const { return path_; }
    // TempDir_UniqueFile: a name in the folder, "a" + number + suffix, that does not exist yet.
    std::string UniqueFile(std::string_view suffix);
    // TempDir_Delete: removes the folder recursively; only files below it are ever deleted, and
    // nothing at all when the folder was replaced (by a link or another folder) meanwhile.
    void Delete();

    // Removes the "bd_ttt_" folders in base that runs of this user left behind: the owner named by
    // the lock file beside a folder is gone, or a folder without one is old. This run's own
    // folder stays. Each path removed goes to removed; returns how many.
    int RemoveStale(const std::string& base, const std::function<void(const std::string&)>& removed) const;

    // The base folder the next Create would use first.
    static std::string BaseFolder(const TempDirOptions& options);

  private:
    bool TryBase(const std::string& base);

    std::string path_;
    uint64_t dev_ = 0, ino_ = 0;  // identity of the folder made, checked again before cleaning
    std::mt19937 rng_;
};

}  // namespace brindle

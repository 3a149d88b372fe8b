#pragma once
// What the project reader sees of a project folder: the real file system (what `brindle build`
// reads), or files held in memory, so that a project made by a program (a test, a fuzzer) is read
// without writing a folder first. The reader asks only for these few things.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace brindle::tools {

class ProjectFiles {
  public:
    enum class Type { kMissing, kFile, kFolder, kOther };
    struct Entry {
        std::string name;
        Type type = Type::kMissing;  // links followed
    };
    virtual ~ProjectFiles() = default;
    // Refuses (BuildError) a root that is no folder, or that holds what a build must not read.
    virtual void CheckRoot(const std::filesystem::path& root) const = 0;
    // What path names (a link as kOther unless follow). An error that is no "not found" sets ec, or
    // throws std::filesystem::filesystem_error when ec is null.
    virtual Type TypeOf(const std::filesystem::path& path, std::error_code* ec, bool follow = true) const = 0;
    // The entries of a folder, in no particular order; failing, sets ec (and gives what was read
    // until then), or throws std::filesystem::filesystem_error when ec is null.
    virtual std::vector<Entry> List(const std::filesystem::path& dir, std::error_code* ec) const = 0;
    // A regular file's bytes; a BuildError naming the path when it cannot be read, or when it is
    // larger than a game can hold.
    virtual std::string Read(const std::filesystem::path& path) const = 0;
};

// The real file system.
const ProjectFiles& ProjectFiles_Disk();

// Files in memory. Paths are taken as written (relative or absolute) and lexically normalised;
// every folder above a file exists.
class MemoryFiles : public ProjectFiles {
  public:
    // Adds (or replaces) a file; false, adding nothing, when the path is a folder already or
    // passes through a file.
    bool Add(const std::filesystem::path& path, std::string bytes);
    // Adds an empty folder (and those above it); false when one of them is a file.
    bool AddFolder(const std::filesystem::path& path);

    void CheckRoot(const std::filesystem::path& root) const override;
    Type TypeOf(const std::filesystem::path& path, std::error_code* ec, bool follow = true) const override;
    std::vector<Entry> List(const std::filesystem::path& dir, std::error_code* ec) const override;
    std::string Read(const std::filesystem::path& path) const override;

  private:
    std::map<std::string, std::string> files_;
    std::set<std::string> folders_;
};

// The files of the load running on this thread (the disk outside one); Project_Load sets them
// for its duration.
const ProjectFiles& ProjectFiles_Current();
class ProjectFilesScope {
  public:
    explicit ProjectFilesScope(const ProjectFiles& files);
    ~ProjectFilesScope();
    ProjectFilesScope(const ProjectFilesScope&) = delete;
    ProjectFilesScope& operator=(const ProjectFilesScope&) = delete;

  private:
    const ProjectFiles* outer_;
};

// Shorthands over the current files.
inline bool Files_Exists(const std::filesystem::path& p) {
    return ProjectFiles_Current().TypeOf(p, nullptr) != ProjectFiles::Type::kMissing;
}
inline bool Files_Exists(const std::filesystem::path& p, std::error_code& ec) {
    return ProjectFiles_Current().TypeOf(p, &ec) != ProjectFiles::Type::kMissing;
}
inline bool Files_IsFolder(const std::filesystem::path& p) {
    return ProjectFiles_Current().TypeOf(p, nullptr) == ProjectFiles::Type::kFolder;
}
inline bool Files_IsFolder(const std::filesystem::path& p, std::error_code& ec) {
    return ProjectFiles_Current().TypeOf(p, &ec) == ProjectFiles::Type::kFolder;
}
inline bool Files_IsFile(const std::filesystem::path& p) {
    return ProjectFiles_Current().TypeOf(p, nullptr) == ProjectFiles::Type::kFile;
}

}  // namespace brindle::tools

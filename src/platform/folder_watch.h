#pragma once
// Watching a folder tree for changes (inotify): which tells a running project that one of its
// files was written, made, removed or renamed. Links are never followed, so nothing outside the
// folder is watched; subfolders made later are watched as they appear.
#include <cstdint>
#include <string>
#include <vector>

namespace brindle::platform {

class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();

    // Starts watching root and every folder beneath it. False (with the reason) when the system
    // refuses; a tree with more folders than the system lets one watch is watched in part, and
    // Note() says so.
    bool Start(const std::string& root, std::string* error);
    // Reads what happened since the last call without waiting; true when anything changed.
    bool Changed();
    // A remark about the watch worth telling the user once (folders left unwatched), else "".
    const std::string& Note() const { return note_; }
    size_t WatchedFolders() const { return folders_.size(); }

  private:
    void AddTree(const std::string& dir, int depth);
    bool AddOne(const std::string& dir);

    int fd_ = -1;
    std::string root_;
    std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder path
    std::string note_;
};

// Tells when a burst of changes is over: a file still being written keeps the burst going, and
// the rebuild waits until the folder has been quiet for quietUs.
class Debounce {
  public:
    explicit Debounce(int64_t quietUs) : quietUs_(quietUs) {}
    // Feeds whether something changed at time nowUs; true once when the burst has settled.
    bool Settled(bool changed, int64_t nowUs);
    bool Pending() const { return pending_; }

  private:
    int64_t quietUs_;
    int64_t last_ = 0;
    bool pending_ = false;
};

}  // namespace brindle::platform

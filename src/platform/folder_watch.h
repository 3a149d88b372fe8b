#pragma once
// Watching a folder tree for changes (inotify): which tells a running project that one of its
// files was written, made, removed or renamed. Links are never followed, so nothing outside the
// folder is watched; subfolders made later are watched as they appear. Where inotify cannot watch
// the whole tree (the system's limits are reached, a file system without it), the tree's
// modification times are compared every kPollUs instead.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace brindle::platform {

class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();

    static constexpr int64_t kPollUs = 500000;

    // Starts watching root and every folder beneath it, through inotify or, when that cannot
    // watch the whole tree (or poll asks for it), by polling. False (with the reason) only when
    // root cannot be read at all.
    bool Start(const std::string& root, std::string* error, bool poll = false);
    // Reads what happened since the last call without waiting; true when anything changed.
    bool Changed();
    // A remark about the watch worth telling the user once (why it polls), else "".
    const std::string& Note() const { return note_; }
    bool Polling() const { return polling_; }
    size_t WatchedFolders() const { return folders_.size(); }

  private:
    // What polling compares: every entry of the tree, by path, with its times, size and kind.
    using Snapshot = std::map<std::string, std::tuple<int64_t, int64_t, int64_t, uint64_t, uint32_t>>;
    bool StartInotify(std::string& why);
    void StartPolling(const std::string& why);
    bool PollChanged();
    void AddTree(const std::string& dir, int depth);
    bool AddOne(const std::string& dir);
    void Scan(const std::string& dir, int depth, Snapshot& out) const;

    int fd_ = -1;
    std::string root_;
    std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder path
    std::string note_;
    bool full_ = false;  // inotify refused a folder for want of watches
    bool polling_ = false;
    Snapshot snapshot_;
    int64_t lastScanUs_ = 0;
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

/*
 * Provides the two ProjectFiles back ends and the per-thread choice between them. DiskFiles
 * answers from std::filesystem, refuses a project folder holding links that lead outside it, and
 * reads only regular files of at most INT32_MAX bytes. MemoryFiles keeps files in a sorted map and
 * folders in a sorted set, both keyed by Key's normalised path string, so lookups and listings are
 * string comparisons. ProjectFiles_Current returns what the innermost live ProjectFilesScope on
 * this thread installed, or the disk when there is none.
 */
#include "project_files.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "container.h"
#include "platform/files.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

// Decides by path text alone, resolving nothing, so both paths should already be canonical. An
// empty relative path (no common base) or one starting with ".." means outside.
bool Inside(const fs::path& p, const fs::path& root) {
    const fs::path rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// A build reads the project folder only: a link that leads out of it (or nowhere) is refused.
void RefuseLinksOut(const fs::path& dir) {
    std::error_code ec;
    // The root is made canonical so that link targets, also canonical, compare with it as text.
    const fs::path root = fs::canonical(dir, ec);
    if (ec) throw BuildError(dir.string() + ": cannot read the project folder");
    std::vector<std::string> bad;
    // skip_permission_denied leaves unreadable folders out; links to folders are not descended
    // into, since the options do not ask to follow them.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An error while testing an entry sets ec, which ends the walk and is thrown after it.
        if (!it->is_symlink(ec)) continue;
        std::error_code ec2;
        // canonical follows the whole chain of links, so a link to a link is judged by its final
        // target, and a dangling link fails here and is refused.
        const fs::path target = fs::canonical(it->path(), ec2);
        if (ec2 || (target != root && !Inside(target, root))) {
            // The message shows the link relative to the project folder and the target text stored
            // in it.
            bad.push_back(it->path().lexically_relative(dir).string() + " -> " +
                          fs::read_symlink(it->path(), ec2).string());
        }
    }
    if (ec) throw BuildError(dir.string() + ": cannot read the project folder (" + ec.message() + ")");
    // All offending links are gathered first so that one error lists them all, comma separated.
    if (bad.empty()) return;
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    throw BuildError(dir.string() +
                     ": symbolic links that lead out of the project folder are refused: " + list);
}

// Any other type, such as a symlink seen through symlink_status, a FIFO or a device, maps to
// kOther.
ProjectFiles::Type TypeOfStatus(const fs::file_status& s) {
    switch (s.type()) {
        case fs::file_type::regular:
            return ProjectFiles::Type::kFile;
        case fs::file_type::directory:
            return ProjectFiles::Type::kFolder;
        case fs::file_type::none:
        case fs::file_type::not_found:
            return ProjectFiles::Type::kMissing;
        default:
            return ProjectFiles::Type::kOther;
    }
}

class DiskFiles : public ProjectFiles {
  public:
    void CheckRoot(const fs::path& root) const override {
        if (!fs::is_directory(root)) throw BuildError(root.string() + ": not a project folder");
        RefuseLinksOut(root);
    }

    Type TypeOf(const fs::path& p, std::error_code* ec, bool follow) const override {
        // Without ec the throwing overloads are used; a missing path still gives not_found rather
        // than an exception.
        if (!ec) return TypeOfStatus(follow ? fs::status(p) : fs::symlink_status(p));
        const fs::file_status s = follow ? fs::status(p, *ec) : fs::symlink_status(p, *ec);
        // Not found is an answer, kMissing, and not an error.
        if (s.type() == fs::file_type::not_found) ec->clear();  // as fs::exists has it
        return TypeOfStatus(s);
    }

    std::vector<Entry> List(const fs::path& dir, std::error_code* ec) const override {
        std::vector<Entry> out;
        auto add = [&](const fs::directory_entry& e) {
            // Each entry has its own error code, so an entry whose status cannot be read is listed
            // as kMissing instead of ending the listing.
            std::error_code own;
            out.push_back({e.path().filename().string(), TypeOfStatus(e.status(own))});
        };
        if (!ec) {
            for (const fs::directory_entry& e : fs::directory_iterator(dir)) add(e);
            return out;
        }
        // A failure to open or to advance ends the loop with ec set, returning the entries read so
        // far.
        for (auto it = fs::directory_iterator(dir, *ec); !*ec && it != fs::directory_iterator();
             it.increment(*ec))
            add(*it);
        return out;
    }

    std::string Read(const fs::path& path) const override {
        // Every file becomes a block with a 32-bit length: a larger one cannot be stored in a game.
        // Only regular files are read (a FIFO would wait, a device might never end).
        std::vector<uint8_t> bytes;
        // Each outcome of the platform read becomes either the bytes or one BuildError naming the
        // path; any result other than the three listed gives a plain "cannot read".
        switch (platform::ReadRegularFile(path.string(), static_cast<uint64_t>(INT32_MAX), bytes)) {
            case platform::ReadResult::kOk:
                return std::string(bytes.begin(), bytes.end());
            case platform::ReadResult::kTooLarge:
                throw BuildError(path.string() + ": " + std::to_string(platform::FileSize(path.string())) +
                                 " bytes is more than a game can hold (at most 2147483647 bytes per file)");
            case platform::ReadResult::kNotRegular:
                throw BuildError(path.string() + ": cannot read (" +
                                 platform::WhyNotRegularFile(path.string()) + ")");
            default:
                throw BuildError(path.string() + ": cannot read");
        }
    }
};

// The single string form used for every key: generic separators, trailing slashes removed except
// for "/" itself, and "." for an empty path. Example: "a/./b/" becomes "a/b".
std::string Key(const fs::path& p) {
    std::string k = p.lexically_normal().generic_string();
    while (k.size() > 1 && k.back() == '/') k.pop_back();
    return k.empty() ? "." : k;
}

// Null means no scope is active on this thread, and the disk is used.
thread_local const ProjectFiles* t_files = nullptr;

}  // namespace

const ProjectFiles& ProjectFiles_Disk() {
    // One DiskFiles, built on first use, serves every caller.
    static const DiskFiles disk;
    return disk;
}

bool MemoryFiles::AddFolder(const fs::path& path) {
    std::vector<std::string> chain;
    // Walks from the folder up through its parents, stopping at ".", "/" or a path that is its own
    // parent; "a/b/c" collects a/b/c, a/b and a.
    for (fs::path p = fs::path(Key(path)); !p.empty() && Key(p) != "." && Key(p) != "/";
         p = p.parent_path()) {
        // A file anywhere on the way refuses the whole chain; nothing is inserted until every
        // level was checked, so a failure leaves no partial folders.
        if (files_.count(Key(p))) return false;
        chain.push_back(Key(p));
        if (p == p.parent_path()) break;
    }
    folders_.insert(chain.begin(), chain.end());
    return true;
}

bool MemoryFiles::Add(const fs::path& path, std::string bytes) {
    const std::string key = Key(path);
    // The root itself or an existing folder cannot become a file.
    if (key == "." || key == "/" || folders_.count(key)) return false;
    // Parent folders are made first; a file among them fails the add before files_ changes.
    if (!AddFolder(fs::path(key).parent_path())) return false;
    // A file already at this key has its bytes replaced.
    files_[key] = std::move(bytes);
    return true;
}

void MemoryFiles::CheckRoot(const fs::path& root) const {
    // Memory holds no links, so only being a folder is checked.
    if (TypeOf(root, nullptr) != Type::kFolder) throw BuildError(root.string() + ": not a project folder");
}

// ec and follow go unused: a lookup here never fails and no entry is a link.
ProjectFiles::Type MemoryFiles::TypeOf(const fs::path& path, std::error_code*, bool) const {
    const std::string key = Key(path);
    if (files_.count(key)) return Type::kFile;
    return folders_.count(key) ? Type::kFolder : Type::kMissing;
}

std::vector<ProjectFiles::Entry> MemoryFiles::List(const fs::path& dir, std::error_code* ec) const {
    const std::string key = Key(dir);
    if (!folders_.count(key)) {
        // A missing path or a file gives the matching errc, thrown as filesystem_error when ec is
        // null.
        const auto error = std::make_error_code(files_.count(key) ? std::errc::not_a_directory
                                                                  : std::errc::no_such_file_or_directory);
        if (!ec) throw fs::filesystem_error("cannot open directory", dir, error);
        *ec = error;
        return {};
    }
    if (ec) ec->clear();
    // Prefix of child keys: empty for ".", "/" for the root so that "/a" matches, otherwise
    // "key/".
    const std::string prefix = key == "." ? "" : key == "/" ? key : key + "/";
    std::vector<Entry> out;
    auto child = [&](const std::string& name, Type type) {
        // Keys sharing a prefix are contiguous in sorted order from lower_bound, so the first key
        // without the prefix ends the loop.
        if (name.compare(0, prefix.size(), prefix) != 0) return false;
        // Only direct children are listed: "a/y/z" under "a" is skipped, and "y" appears through
        // the folder "a/y".
        if (name.size() > prefix.size() && name.find('/', prefix.size()) == std::string::npos)
            out.push_back({name.substr(prefix.size()), type});
        return true;
    };
    // Files are listed before folders, each group in key order.
    for (auto it = files_.lower_bound(prefix); it != files_.end() && child(it->first, Type::kFile); ++it) {
    }
    for (auto it = folders_.lower_bound(prefix); it != folders_.end() && child(*it, Type::kFolder); ++it) {
    }
    return out;
}

std::string MemoryFiles::Read(const fs::path& path) const {
    auto it = files_.find(Key(path));
    if (it != files_.end()) return it->second;
    if (folders_.count(Key(path)))
        throw BuildError(path.string() + ": cannot read (" + std::strerror(EISDIR) + ")");
    throw BuildError(path.string() + ": cannot read");
}

const ProjectFiles& ProjectFiles_Current() {
    return t_files ? *t_files : ProjectFiles_Disk();
}

// Saves the pointer in force and installs files; the destructor restores the saved one, so scopes
// nest, and files must outlive the scope.
ProjectFilesScope::ProjectFilesScope(const ProjectFiles& files) : outer_(t_files) {
    t_files = &files;
}

ProjectFilesScope::~ProjectFilesScope() {
    t_files = outer_;
}

}  // namespace brindle::tools

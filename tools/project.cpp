#include "project.h"

#include <toml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "game/sections.h"
#include "line_ends.h"
#include "platform/files.h"
#include "project_internal.h"
#include "toml_in.h"
#include "toml_out.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& p, const fs::path& root) {
    const fs::path rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// A build reads the project folder only: a link that leads out of it (or nowhere) is refused.
void RefuseLinksOut(const fs::path& dir) {
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec) throw BuildError(dir.string() + ": cannot read the project folder");
    std::vector<std::string> bad;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        std::error_code ec2;
        const fs::path target = fs::canonical(it->path(), ec2);
        if (ec2 || (target != root && !Inside(target, root))) {
            bad.push_back(it->path().lexically_relative(dir).string() + " -> " +
                          fs::read_symlink(it->path(), ec2).string());
        }
    }
    if (ec) throw BuildError(dir.string() + ": cannot read the project folder (" + ec.message() + ")");
    if (bad.empty()) return;
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    throw BuildError(dir.string() + ": symbolic links that lead out of the project folder are refused: " + list);
}

// The folder a dump writes into: folders on the way to a file must be real folders (never links),
// with force a file the dump writes replaces the one there, and files it did not write are listed.
struct DumpGuard {
    fs::path root;
    bool force;
    std::set<std::string> written;
    DumpGuard* outer;

    DumpGuard(const fs::path& dir, bool f);
    ~DumpGuard();
    DumpGuard(const DumpGuard&) = delete;
    DumpGuard& operator=(const DumpGuard&) = delete;
    void Prepare(const fs::path& path) const;
    std::vector<std::string> Others() const;
};

thread_local DumpGuard* t_dump = nullptr;

DumpGuard::DumpGuard(const fs::path& dir, bool f) : root(dir.lexically_normal()), force(f), outer(t_dump) {
    t_dump = this;
}

DumpGuard::~DumpGuard() {
    t_dump = outer;
}

void DumpGuard::Prepare(const fs::path& path) const {
    const fs::path rel = path.lexically_normal().lexically_relative(root);
    fs::path at = root;
    struct stat st {};
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        at /= *it;
        if (::lstat(at.c_str(), &st) != 0) return;  // missing: nothing in the way
        if (std::next(it) == rel.end()) break;
        if (S_ISLNK(st.st_mode)) throw BuildError(at.string() + ": is a symbolic link; a dump never writes through one");
    }
    if (!force) return;
    if (S_ISDIR(st.st_mode)) throw BuildError(path.string() + ": is a folder");
    if (::unlink(path.c_str()) != 0) throw BuildError(path.string() + ": cannot replace (" + std::strerror(errno) + ")");
}

std::vector<std::string> DumpGuard::Others() const {
    std::vector<std::string> others;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
        if (!written.count(it->path().lexically_normal().string()))
            others.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(others.begin(), others.end());
    return others;
}

constexpr std::string_view kKindFolders[kResourceKindCount] = {
    "triggers", "sounds", "sprites",   "backgrounds", "paths",
    "scripts",  "fonts",  "timelines", "objects",     "rooms",
};

std::map<ResourceKind, std::unique_ptr<ResourceCodec>>& Codecs() {
    static std::map<ResourceKind, std::unique_ptr<ResourceCodec>> codecs;
    static bool registered = false;
    if (!registered) {
        registered = true;
        Kinds_RegisterAll();
    }
    return codecs;
}

std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
std::string_view AsText(std::span<const uint8_t> b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// File stems chosen by the dumper: the name itself when it is a plain, unused file name, else
// "_" and the index, so that a hostile name can never leave the folder or clash.
bool PlainStem(std::string_view s) {
    if (s.empty() || s.size() > 100 || s[0] == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

std::string ChooseStem(std::string_view name, int32_t index, std::set<std::string>& used) {
    std::string stem = PlainStem(name) ? std::string(name) : "_" + std::to_string(index);
    if (used.count(Lower(stem))) stem = "_" + std::to_string(index);
    for (int n = 2; used.count(Lower(stem)); n++)
        stem = "_" + std::to_string(index) + "_" + std::to_string(n);
    used.insert(Lower(stem));
    return stem;
}

// --- resource lists ------------------------------------------------------------------------------

// Returns the file stem of each resource by index ("" for the holes).
std::vector<std::string> LoadKind(const fs::path& root, ResourceKind kind, ResourceList& list) {
    const fs::path dir = root / Project_KindFolder(kind);
    const fs::path indexFile = dir / "index.toml";
    list.entries.clear();
    std::vector<std::string> stems;
    if (!fs::exists(indexFile)) return stems;
    const toml::value index = Toml_Parse(indexFile);
    const int64_t count = toml::find<int64_t>(index, "count");
    if (count < 0 || count > 1000000) throw BuildError(indexFile.string() + ": count out of range");
    list.entries.resize(static_cast<size_t>(count));
    stems.resize(static_cast<size_t>(count));
    if (!index.contains("resource")) return stems;
    const ResourceCodec* codec = Project_Codec(kind);
    for (const toml::value& r : toml::find<std::vector<toml::value>>(index, "resource")) {
        ResourceFiles files;
        files.dir = dir;
        files.index = static_cast<int32_t>(toml::find<int64_t>(r, "index"));
        files.name = Toml_GetString(r, "name");
        files.stem = Toml_GetString(r, "file");
        const std::string where = indexFile.string() + ": resource " + std::to_string(files.index);
        if (files.index < 0 || files.index >= count) throw BuildError(where + ": index outside 0..count-1");
        if (list.entries[static_cast<size_t>(files.index)]) throw BuildError(where + ": index given twice");
        if (!PlainStem(files.stem)) throw BuildError(where + ": file must be a plain file name");
        ResourceEntry entry;
        entry.name = files.name;
        if (fs::exists(files.Path(".bin"))) {
            entry.record = CStream(AsBytes(Project_ReadText(files.Path(".bin"))));
        } else if (codec) {
            entry.record = codec->Build(files);
        } else {
            throw BuildError(where + ": " + files.Path(".bin").string() + " is missing");
        }
        entry.record.SetPosition(0);
        list.entries[static_cast<size_t>(files.index)] = std::move(entry);
        stems[static_cast<size_t>(files.index)] = files.stem;
    }
    return stems;
}

void SaveKind(const fs::path& root, ResourceKind kind, const ResourceList& list) {
    if (list.entries.empty()) return;
    const fs::path dir = root / Project_KindFolder(kind);
    fs::create_directories(dir);
    const ResourceCodec* codec = Project_Codec(kind);
    TomlOut t;
    t.Comment("Order of the resources: index, name and the file stem of each; missing indices are holes.");
    t.Key("count", static_cast<int64_t>(list.entries.size()));
    std::set<std::string> used{"index"};
    for (size_t i = 0; i < list.entries.size(); i++) {
        if (!list.entries[i]) continue;
        const ResourceEntry& e = *list.entries[i];
        ResourceFiles files{dir, ChooseStem(e.name, static_cast<int32_t>(i), used), e.name,
                            static_cast<int32_t>(i)};
        t.ArrayTable("resource");
        t.Key("index", static_cast<int64_t>(i));
        if (kind != ResourceKind::kTrigger) t.Key("name", e.name);
        t.Key("file", files.stem);
        CStream record = e.record;
        record.SetPosition(0);
        bool understood = false;
        if (codec) {
            try {
                understood = codec->Dump(files, record);
            } catch (const StreamError&) {
                understood = false;
            }
        }
        if (!understood) Project_WriteText(files.Path(".bin"), AsText(e.record.Bytes()));
    }
    Project_WriteText(dir / "index.toml", t.Text());
}

// --- constants, included files, library init code, extension packages ----------------------------

void LoadConstants(const fs::path& root, std::vector<GameConstant>& out) {
    const fs::path file = root / "constants.toml";
    if (!fs::exists(file)) return;
    const toml::value v = Toml_Parse(file);
    if (!v.contains("constant")) return;
    for (const toml::value& c : toml::find<std::vector<toml::value>>(v, "constant"))
        out.push_back({Toml_GetString(c, "name"), Toml_GetString(c, "value")});
}

void SaveConstants(const fs::path& root, const std::vector<GameConstant>& constants) {
    if (constants.empty()) return;
    TomlOut t;
    t.Comment("Game constants in definition order; each value is an expression of the language.");
    for (const GameConstant& c : constants) {
        t.ArrayTable("constant");
        t.Key("name", c.name);
        t.Key("value", c.value);
    }
    Project_WriteText(root / "constants.toml", t.Text());
}

void LoadIncluded(const fs::path& root, std::vector<CDataFile>& out) {
    const fs::path file = root / "included" / "included.toml";
    if (!fs::exists(file)) return;
    const toml::value v = Toml_Parse(file);
    if (!v.contains("file")) return;
    for (const toml::value& e : toml::find<std::vector<toml::value>>(v, "file")) {
        CDataFile f;
        f.s_filename = Toml_GetString(e, "name");
        f.s_origname = Toml_GetString(e, "original_name");
        f.s_exists = toml::find_or<bool>(e, "exists", true);
        f.s_store = toml::find_or<bool>(e, "store", true);
        if (e.contains("data")) {
            std::string stem = Toml_GetString(e, "data");
            if (!PlainStem(stem))
                throw BuildError(file.string() + ": data must be a plain file name in included/data");
            std::string bytes = Project_ReadText(root / "included" / "data" / stem);
            f.s_data.assign(bytes.begin(), bytes.end());
        } else if (f.s_exists && f.s_store) {
            throw BuildError(file.string() + ": " + f.s_filename + " is stored but has no data file");
        }
        f.s_size =
            static_cast<int32_t>(toml::find_or<int64_t>(e, "size", static_cast<int64_t>(f.s_data.size())));
        f.s_exportaction = static_cast<int32_t>(toml::find_or<int64_t>(e, "export_action", 2));
        f.s_exportdir = Toml_GetString(e, "export_dir");
        f.s_overwrite = toml::find_or<bool>(e, "overwrite", false);
        f.s_freedata = toml::find_or<bool>(e, "free_data", true);
        f.s_removeend = toml::find_or<bool>(e, "remove_end", true);
        out.push_back(std::move(f));
    }
}

void SaveIncluded(const fs::path& root, const std::vector<CDataFile>& files) {
    if (files.empty()) return;
    fs::create_directories(root / "included" / "data");
    TomlOut t;
    t.Comment("Included files in order; data names a file in included/data.");
    std::set<std::string> used;
    for (size_t i = 0; i < files.size(); i++) {
        const CDataFile& f = files[i];
        t.ArrayTable("file");
        t.Key("name", f.s_filename);
        t.Key("original_name", f.s_origname);
        t.Key("exists", f.s_exists);
        t.Key("store", f.s_store);
        if (f.s_exists && f.s_store) {
            std::string base = DataFile_NormalisePath(f.s_filename);
            base = base.substr(base.find_last_of('/') + 1);
            std::string stem = ChooseStem(base, static_cast<int32_t>(i), used);
            t.Key("data", stem);
            Project_WriteText(root / "included" / "data" / stem, AsText(f.s_data));
        }
        t.Key("size", int64_t{f.s_size});
        t.Key("export_action", int64_t{f.s_exportaction});
        t.Key("export_dir", f.s_exportdir);
        t.Key("overwrite", f.s_overwrite);
        t.Key("free_data", f.s_freedata);
        t.Key("remove_end", f.s_removeend);
    }
    Project_WriteText(root / "included" / "included.toml", t.Text());
}

std::vector<fs::path> SortedFiles(const fs::path& dir, std::string_view ext) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Numbered(size_t i, std::string_view ext) {
    std::string n = std::to_string(i);
    return std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n + std::string(ext);
}

}  // namespace

void Project_RegisterCodec(ResourceKind kind, std::unique_ptr<ResourceCodec> codec) {
    Codecs()[kind] = std::move(codec);
}

const ResourceCodec* Project_Codec(ResourceKind kind) {
    auto& codecs = Codecs();
    auto it = codecs.find(kind);
    return it == codecs.end() ? nullptr : it->second.get();
}

std::string_view Project_KindFolder(ResourceKind kind) {
    return kKindFolders[static_cast<int>(kind)];
}

std::string Project_ReadText(const fs::path& path) {
    // Every file becomes a block with a 32-bit length: a larger one cannot be stored in a game.
    // Only regular files are read (a FIFO would wait, a device might never end).
    std::vector<uint8_t> bytes;
    switch (platform::ReadRegularFile(path.string(), static_cast<uint64_t>(INT32_MAX), bytes)) {
        case platform::ReadResult::kOk:
            return std::string(bytes.begin(), bytes.end());
        case platform::ReadResult::kTooLarge:
            throw BuildError(path.string() + ": " + std::to_string(platform::FileSize(path.string())) +
                             " bytes is more than a game can hold (at most 2147483647 bytes per file)");
        case platform::ReadResult::kNotRegular:
            throw BuildError(path.string() + ": cannot read (" + platform::WhyNotRegularFile(path.string()) + ")");
        default:
            throw BuildError(path.string() + ": cannot read");
    }
}

void Project_WriteText(const fs::path& path, std::string_view text) {
    if (t_dump) {
        t_dump->Prepare(path);
    } else {
        ::unlink(path.c_str());  // an old file (or a link) is replaced, never written through
    }
    // Never through a link and never into a file that is already there: a new file, made here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw BuildError(path.string() + ": cannot write (" + std::strerror(errno) + ")");
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) {
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw BuildError(path.string() + ": cannot write");
    if (t_dump) t_dump->written.insert(path.lexically_normal().string());
}

GameFileContents Project_Load(const fs::path& dir, std::vector<std::string>* warnings) {
    if (!fs::is_directory(dir)) throw BuildError(dir.string() + ": not a project folder");
    RefuseLinksOut(dir);
    GameFileContents c;
    const GivenCounters given = Project_LoadGame(dir, c);
    Extensions_Load(dir, c.data.extensionPackages);
    KindFiles files;
    for (int k = 0; k < kResourceKindCount; k++)
        files.stems[static_cast<size_t>(k)] =
            LoadKind(dir, static_cast<ResourceKind>(k), c.data.resources[static_cast<size_t>(k)]);
    Project_AssignIds(c, given, files, warnings);
    if (warnings) Project_CheckActions(c, files, *warnings);
    LoadConstants(dir, c.constants);
    LoadIncluded(dir, c.dataFiles);
    for (const fs::path& p : SortedFiles(dir / "library_init", ".bscript"))
        c.data.libraryInit.push_back(LineEnds_ToStored(Project_ReadText(p)));
    if (c.data.roomOrder.empty()) throw BuildError("game.toml: room_order needs at least one room");
    return c;
}

std::vector<std::string> Project_Save(const GameFileContents& c, const fs::path& dir, const DumpOptions& options) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir, ec)) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)) &&
        !options.force) {
        throw BuildError(dir.string() +
                         ": the folder is not empty; dump into a new or empty folder, or give --force to "
                         "replace the files a dump writes");
    }
    fs::create_directories(dir);
    DumpGuard guard(dir, options.force);
    Project_SaveGame(c, dir);
    Extensions_Save(dir, c.data.extensionPackages);
    for (int k = 0; k < kResourceKindCount; k++)
        SaveKind(dir, static_cast<ResourceKind>(k), c.data.resources[static_cast<size_t>(k)]);
    SaveConstants(dir, c.constants);
    SaveIncluded(dir, c.dataFiles);
    for (size_t i = 0; i < c.data.libraryInit.size(); i++) {
        fs::create_directories(dir / "library_init");
        const std::string& code = c.data.libraryInit[i];
        Project_WriteText(dir / "library_init" / Numbered(i, ".bscript"),
                          LineEnds_RoundTrip(code) ? LineEnds_ToSystem(code) : code);
    }
    return guard.Others();
}

}  // namespace brindle::tools

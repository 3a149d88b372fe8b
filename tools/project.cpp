/*
 * Turns a project folder into GameFileContents and writes GameFileContents back out as a folder.
 * Project_Load runs its steps in a fixed order: game.toml, extensions, a listing of every kind,
 * building each resource from a .bin or its codec, ids, constants, included files and library init
 * code. A failing step becomes a problem and the later steps still run; code is checked only when
 * no step failed. Project_Save picks file stems, falls back to a .bin when a codec declines a
 * record, and writes index.toml only when the files alone would not rebuild the list. Every file
 * is written by Project_WriteText, which always makes a new file and, under a DumpGuard, checks
 * the path and records what was written.
 */
#include "project.h"

#include <toml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "game/sections.h"
#include "line_ends.h"
#include "parsed_files.h"
#include "project_files.h"
#include "project_internal.h"
#include "project_names.h"
#include "toml_in.h"
#include "toml_out.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

// The folder a dump writes into: folders on the way to a file must be real folders (never links),
// with force a file the dump writes replaces the one there, and files it did not write are listed.
struct DumpGuard {
    // Stored normalised, so that lexically_relative in Prepare and the comparisons against written
    // in Others work on the same spelling.
    fs::path root;
    bool force;
    // Normalised paths of the files Project_WriteText wrote under this guard; Others reports every
    // file not found here.
    std::set<std::string> written;
    // The guard that was active before this one; the destructor restores it, so guards nest per
    // thread.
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
        // A missing component means nothing exists beyond it, so there is no link and no old file.
        // Returning here also skips the force step.
        if (::lstat(at.c_str(), &st) != 0) return;  // missing: nothing in the way
        // The last component is the file itself, so it is left out of the link test. With force it
        // is unlinked below; without force, the O_EXCL|O_NOFOLLOW open refuses it.
        if (std::next(it) == rel.end()) break;
        if (S_ISLNK(st.st_mode))
            throw BuildError(at.string() + ": is a symbolic link; a dump never writes through one");
    }
    // Without force an existing file stays in place, and the open in Project_WriteText then fails
    // with a "cannot write" error.
    if (!force) return;
    // unlink cannot remove a folder, so this case is reported on its own.
    if (S_ISDIR(st.st_mode)) throw BuildError(path.string() + ": is a folder");
    if (::unlink(path.c_str()) != 0)
        throw BuildError(path.string() + ": cannot replace (" + std::strerror(errno) + ")");
}

std::vector<std::string> DumpGuard::Others() const {
    std::vector<std::string> others;
    std::error_code ec;
    // An iteration error ends the walk quietly, and the list gathered so far is returned.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so without the is_symlink test a link to a folder would be
        // skipped. With the test, such a link is listed like a file.
        if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
        if (!written.count(it->path().lexically_normal().string()))
            others.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(others.begin(), others.end());
    return others;
}

// Project_KindFolder indexes this table by the ResourceKind value, so the order must match that
// enum.
constexpr std::string_view kKindFolders[kResourceKindCount] = {
    "triggers", "sounds", "sprites",   "backgrounds", "paths",
    "scripts",  "fonts",  "timelines", "objects",     "rooms",
};

std::map<ResourceKind, std::unique_ptr<ResourceCodec>>& Codecs() {
    static std::map<ResourceKind, std::unique_ptr<ResourceCodec>> codecs;
    static bool registered = false;
    // registered is set before Kinds_RegisterAll runs. The registrations call
    // Project_RegisterCodec, which calls Codecs() again, and that inner call must return the map
    // without starting a second registration.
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

// Only ASCII letters are folded, so stems that differ only in ASCII case count as the same stem,
// while other bytes are compared as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// File stems chosen by the dumper: the name itself when it is a plain, unused file name, else
// "_" and the index, so that a hostile name can never leave the folder or clash.
std::string ChooseStem(std::string_view name, int32_t index, std::set<std::string>& used) {
    // For example, name "hero" at index 3 gives "hero". If "hero" (or "Hero") is already used, it
    // gives "_3". If "_3" is also used, the loop tries "_3_2", then "_3_3", and so on.
    std::string stem = Project_PlainStem(name) ? std::string(name) : "_" + std::to_string(index);
    if (used.count(Lower(stem))) stem = "_" + std::to_string(index);
    for (int n = 2; used.count(Lower(stem)); n++)
        stem = "_" + std::to_string(index) + "_" + std::to_string(n);
    used.insert(Lower(stem));
    return stem;
}

// --- resource lists ------------------------------------------------------------------------------

// Builds the listed resources of a kind; each failure is added to errors and the rest go on.
void LoadKind(const fs::path& root, ResourceKind kind, const KindList& found, const ProjectNames& names,
              ResourceList& list, std::vector<std::string>& errors) {
    const fs::path dir = root / Project_KindFolder(kind);
    // Every index starts as a hole. An item whose build throws stays a hole, and its error is
    // noted.
    list.entries.assign(static_cast<size_t>(found.count), std::nullopt);
    const ResourceCodec* codec = Project_Codec(kind);
    for (const KindList::Item& item : found.items) {
        ResourceFiles files{dir, item.stem, item.name, item.index, &names};
        try {
            ResourceEntry entry;
            entry.name = files.name;
            // A .bin takes precedence over the codec: the raw record is used as it stands.
            if (Files_Exists(files.Path(".bin"))) {
                entry.record = CStream(AsBytes(Project_ReadText(files.Path(".bin"))));
            } else if (codec) {
                entry.record = codec->Build(files);
            } else {
                throw BuildError(files.Path(".bin").string() +
                                 ": missing (this kind is only kept as raw records)");
            }
            // Rewinds every record, whether it came from a file or a codec, so that later readers
            // start at its first byte.
            entry.record.SetPosition(0);
            list.entries[static_cast<size_t>(item.index)] = std::move(entry);
        } catch (const std::exception& e) {
            // Only this resource is lost; the loop goes on with the next item.
            Project_AddProblems(root, e.what(), errors);
        }
    }
}

// An index.toml is written only when the files alone would not give the same list: a hole, a
// name that is no plain file name or is shared, or an order other than that of the names.
bool NeedsIndex(const fs::path& dir, ResourceKind kind, const ResourceList& list,
                const std::vector<std::string>& stems, const std::map<std::string, int>& uses) {
    for (size_t i = 0; i < list.entries.size(); i++) {
        // A hole, or a resource whose dump left neither its main file nor a .bin, cannot be
        // rebuilt from the files alone.
        if (!list.entries[i]) return true;
        if (!fs::exists(dir / (stems[i] + std::string(Project_MainExtension(kind)))) &&
            !fs::exists(dir / (stems[i] + ".bin")))
            return true;
        const std::string& name = list.entries[i]->name;
        // Triggers are written without a name, so their names are not tested.
        if (kind != ResourceKind::kTrigger && (stems[i] != name || uses.at(name) > 1)) return true;
        // Stems must strictly increase. For example, stems "b" then "a" would be listed in the
        // order a, b, so the index is needed.
        if (i > 0 && !(stems[i - 1] < stems[i])) return true;
    }
    return false;
}

// Whether the files, each giving its own index, make the same list: every name is its file's and
// no other resource's, the kind's files can carry a number, and no hole ends the list. Only worth
// it when the names alone would give another order.
bool CanNumber(ResourceKind kind, const ResourceList& list, const std::vector<std::string>& stems,
               const std::map<std::string, int>& uses) {
    const std::string_view ext = Project_MainExtension(kind);
    // A hole at the end cannot be carried by any file's number, so the list would come back
    // shorter. Only .json and .toml main files can carry an index key.
    if ((ext != ".json" && ext != ".toml") || list.entries.empty() || !list.entries.back()) return false;
    bool ordered = true;
    const std::string* previous = nullptr;
    for (size_t i = 0; i < list.entries.size(); i++) {
        if (!list.entries[i]) {
            ordered = false;
            continue;
        }
        const std::string& name = list.entries[i]->name;
        if (kind != ResourceKind::kTrigger && (stems[i] != name || uses.at(name) > 1)) return false;
        // previous skips holes, so stems are compared across a hole; the hole itself already marks
        // the list unordered.
        if (previous && !(*previous < stems[i])) ordered = false;
        previous = &stems[i];
    }
    // Returns true only when the names alone would give another list. For example, [A, hole, B]
    // gives true, while [A, B] gives false because the plain names already suffice.
    return !ordered;
}

// Every resource of the list got the file that carries its index (none kept as a raw record).
bool EveryFileNumbered(const fs::path& dir, ResourceKind kind, const ResourceList& list,
                       const std::vector<std::string>& stems) {
    // A resource whose codec declined has only a .bin, which carries no index, so index.toml is
    // still needed.
    for (size_t i = 0; i < list.entries.size(); i++)
        if (list.entries[i] && !fs::exists(dir / (stems[i] + std::string(Project_MainExtension(kind)))))
            return false;
    return true;
}

void SaveKind(const fs::path& root, ResourceKind kind, const ResourceList& list, const ProjectNames& names,
              const std::map<std::string, int>& uses) {
    // An empty list writes nothing, not even the kind's folder.
    if (list.entries.empty()) return;
    const fs::path dir = root / Project_KindFolder(kind);
    fs::create_directories(dir);
    const ResourceCodec* codec = Project_Codec(kind);
    // "index" is reserved so that no resource's stem collides with index.toml; because the
    // comparison is lower-cased, "Index" is refused too.
    std::set<std::string> used{"index"};
    std::vector<std::string> stems(list.entries.size());
    for (size_t i = 0; i < list.entries.size(); i++)
        if (list.entries[i]) stems[i] = ChooseStem(list.entries[i]->name, static_cast<int32_t>(i), used);
    // The choice is passed to every codec through files.numbered; the sound codec, for example,
    // writes an "index" key only when it is set.
    const bool numbered = CanNumber(kind, list, stems, uses);
    TomlOut t;
    t.Comment("Order of the resources: index, name and the file stem of each; missing indices are holes.");
    t.Comment("A shared name is one that another resource uses too: the project refers to it by index.");
    t.Key("count", static_cast<int64_t>(list.entries.size()));
    for (size_t i = 0; i < list.entries.size(); i++) {
        if (!list.entries[i]) continue;
        const ResourceEntry& e = *list.entries[i];
        ResourceFiles files{dir, stems[i], e.name, static_cast<int32_t>(i), &names, numbered};
        t.ArrayTable("resource");
        t.Key("index", static_cast<int64_t>(i));
        if (kind != ResourceKind::kTrigger) t.Key("name", e.name);
        t.Key("file", files.stem);
        // uses counts names across all kinds except triggers, so a sprite and an object named
        // alike are both marked shared.
        if (kind != ResourceKind::kTrigger && uses.at(e.name) > 1) t.Key("shared_name", true);
        // Dump gets its own stream object set to position 0. A declined dump writes e.record's
        // full bytes to the .bin.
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
    // A record kept raw carries no index: the index.toml gives the order then (the numbers the
    // other files carry agree with it).
    if (NeedsIndex(dir, kind, list, stems, uses) && !(numbered && EveryFileNumbered(dir, kind, list, stems)))
        Project_WriteText(dir / "index.toml", t.Text());
}

// --- constants, included files, library init code, extension packages ----------------------------

void LoadConstants(const fs::path& root, std::vector<GameConstant>& out) {
    const fs::path file = root / "constants.toml";
    // No constants.toml means no constants; the entries keep their order in the array.
    if (!Files_Exists(file)) return;
    const toml::value v = Toml_Parse(file);
    if (!v.contains("constant")) return;
    for (const toml::value& c : toml::find<std::vector<toml::value>>(v, "constant"))
        out.push_back({Toml_GetString(c, "name"), Toml_GetString(c, "value")});
}

void SaveConstants(const fs::path& root, const std::vector<GameConstant>& constants) {
    // Nothing is written for an empty list, which the loader reads back as no constants.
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
    if (!Files_Exists(file)) return;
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
            // Only a plain stem is accepted, so the read stays inside included/data.
            if (!Project_PlainStem(stem))
                throw BuildError(file.string() + ": data must be a plain file name in included/data");
            std::string bytes = Project_ReadText(root / "included" / "data" / stem);
            f.s_data.assign(bytes.begin(), bytes.end());
        } else if (f.s_exists && f.s_store) {
            throw BuildError(file.string() + ": " + f.s_filename + " is stored but has no data file");
        }
        // size defaults to the number of bytes read, but a size given in the file is kept even
        // when it differs.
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
            // When there is no '/', find_last_of returns npos, and npos + 1 wraps to 0, so the
            // whole string is used.
            base = base.substr(base.find_last_of('/') + 1);
            // The file's position serves as the index, so two files with the same base name
            // become, for example, "data.txt" and "_4".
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

// Lists through the current ProjectFiles, not the disk directly, and keeps regular files whose
// extension matches exactly. Sorting puts "0000.bscript" before "0001.bscript".
std::vector<fs::path> SortedFiles(const fs::path& dir, std::string_view ext) {
    std::vector<fs::path> files;
    if (!Files_IsFolder(dir)) return files;
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(dir, nullptr))
        if (e.type == ProjectFiles::Type::kFile && fs::path(e.name).extension() == ext)
            files.push_back(dir / e.name);
    std::sort(files.begin(), files.end());
    return files;
}

std::string Numbered(size_t i, std::string_view ext) {
    std::string n = std::to_string(i);
    // Pads to four digits: 7 gives "0007" plus the extension, and 12345 is left unpadded.
    return std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n + std::string(ext);
}

}  // namespace

void Project_RegisterCodec(ResourceKind kind, std::unique_ptr<ResourceCodec> codec) {
    // A second registration for a kind replaces the first one.
    Codecs()[kind] = std::move(codec);
}

const ResourceCodec* Project_Codec(ResourceKind kind) {
    auto& codecs = Codecs();
    auto it = codecs.find(kind);
    // Null means the kind has no codec; LoadKind then needs a .bin, and SaveKind always writes
    // one.
    return it == codecs.end() ? nullptr : it->second.get();
}

std::string_view Project_KindFolder(ResourceKind kind) {
    // kind must lie in 0 to kResourceKindCount - 1; there is no bounds check.
    return kKindFolders[static_cast<int>(kind)];
}

std::string Project_ReadText(const fs::path& path) {
    return ProjectFiles_Current().Read(path);
}

std::string Project_ReadCode(const fs::path& path) {
    std::string text = Project_ReadText(path);
    const size_t bad = Toml_Utf8Prefix(text);
    if (bad == text.size()) return text;
    // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. For
    // example, a bad byte after "ab\ncd" is reported as path:2:3.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < bad; i++) {
        if (text[i] == '\n') {
            line++;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            column++;
        }
    }
    throw BuildError(
        fmt::format("{}:{}:{}: code files are UTF-8 text; this byte is not", path.string(), line, column));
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
        // An interrupted write is retried; a zero return is treated as failure, so the loop cannot
        // spin forever.
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) {
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
    // The descriptor is closed even after a failed write, and a failing close also fails the whole
    // write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw BuildError(path.string() + ": cannot write");
    // The path is recorded only after a complete write, so Others still lists a file whose write
    // failed.
    if (t_dump) t_dump->written.insert(path.lexically_normal().string());
}

namespace {

// Every kind is listed, and every name added, before any resource is built, so a codec building
// one kind can find the names of every kind. Each name carries its file path for messages.
ProjectNames ListAll(const fs::path& dir, std::array<KindList, kResourceKindCount>& found,
                     std::vector<std::string>& errors) {
    ProjectNames names;
    for (int k = 0; k < kResourceKindCount; k++) {
        const auto kind = static_cast<ResourceKind>(k);
        found[static_cast<size_t>(k)] = Project_ListKind(dir, kind, errors);
        for (const KindList::Item& item : found[static_cast<size_t>(k)].items)
            names.Add(
                kind, item.index, item.name, item.sharedName,
                fmt::format("{}/{}{}", Project_KindFolder(kind), item.stem, Project_MainExtension(kind)));
    }
    // Names that clash become errors, but the loading still goes on.
    for (const std::string& clash : names.Clashes()) errors.push_back(clash);
    return names;
}

void ResolveRoomOrder(const std::vector<RoomOrderEntry>& given, const ProjectNames& names, GameData& d,
                      std::vector<std::string>& errors) {
    const auto& rooms = d.List(ResourceKind::kRoom).entries;
    for (const RoomOrderEntry& r : given) {
        // An entry is pushed even when it does not resolve (as -1 or its given number), so
        // d.roomOrder keeps one entry per entry in given. For example, index 5 with three rooms
        // reports "there is no room 5" and still pushes 5.
        int32_t index = r.index;
        if (!r.name.empty()) {
            std::string why;
            index = names.Find(ResourceKind::kRoom, r.name, &why).value_or(-1);
            if (index < 0) errors.push_back("game.toml: room_order: " + why);
        } else if (index < 0 || index >= static_cast<int32_t>(rooms.size()) ||
                   !rooms[static_cast<size_t>(index)]) {
            errors.push_back(fmt::format("game.toml: room_order: there is no room {}", index));
        }
        d.roomOrder.push_back(index);
    }
    if (given.empty()) errors.push_back("game.toml: room_order needs at least one room");
}

// Runs one stage of loading; a failure becomes a problem and the next stage goes on.
template <typename F>
void Stage(const fs::path& dir, std::vector<std::string>& errors, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // The failing stage's effects so far stay in place; the stages after it still run.
        Project_AddProblems(dir, e.what(), errors);
    }
}

}  // namespace

GameFileContents Project_Load(const fs::path& dir, ProjectProblems& problems, const LoadOptions& options) {
    // Both scopes stay open until return: every read goes through the chosen ProjectFiles, and
    // files parsed while listing are kept for the builds.
    const ProjectFilesScope scope(options.files ? *options.files : ProjectFiles_Disk());
    const ParsedFilesScope parsed;
    ProjectFiles_Current().CheckRoot(dir);
    GameFileContents c;
    std::vector<std::string>& errors = problems.errors;
    GivenCounters given;
    bool gameRead = false;  // a game.toml that cannot be read has no room order to check either
    Stage(dir, errors, [&] {
        given = Project_LoadGame(dir, c);
        gameRead = true;
    });
    Stage(dir, errors, [&] { Extensions_Load(dir, c.data.extensionPackages); });
    std::array<KindList, kResourceKindCount> found;
    // This listing comes before any LoadKind call, so builds can look up the names of every kind.
    const ProjectNames names = ListAll(dir, found, errors);
    KindFiles files;
    for (int k = 0; k < kResourceKindCount; k++) {
        const auto kind = static_cast<ResourceKind>(k);
        LoadKind(dir, kind, found[static_cast<size_t>(k)], names, c.data.resources[static_cast<size_t>(k)],
                 errors);
        auto& stems = files.stems[static_cast<size_t>(k)];
        // Stems are laid out by index, with holes left as empty strings, as Project_AssignIds and
        // the checks expect.
        stems.assign(static_cast<size_t>(found[static_cast<size_t>(k)].count), std::string());
        for (const KindList::Item& item : found[static_cast<size_t>(k)].items)
            stems[static_cast<size_t>(item.index)] = item.stem;
    }
    Stage(dir, errors, [&] { Project_AssignIds(c, given, files, &problems.warnings); });
    Stage(dir, errors, [&] { LoadConstants(dir, c.constants); });
    Stage(dir, errors, [&] { LoadIncluded(dir, c.dataFiles); });
    Stage(dir, errors, [&] {
        for (const fs::path& p : SortedFiles(dir / "library_init", ".bscript"))
            c.data.libraryInit.push_back(LineEnds_ToStored(Project_ReadCode(p)));
    });
    // Code is checked only when everything it names has loaded.
    const bool loaded = errors.empty();
    if (gameRead) ResolveRoomOrder(given.roomOrder, names, c.data, errors);
    if (loaded) {
        // With checkCode off, code problems become warnings and the load can still succeed.
        std::vector<std::string>& codeProblems = options.checkCode ? errors : problems.warnings;
        Project_CheckReferences(c, files, names, codeProblems);
        Project_CheckActions(c, files, names, codeProblems);
        Project_CheckCode(c, files, names, dir, codeProblems);
    }
    return c;
}

GameFileContents Project_Load(const fs::path& dir, std::vector<std::string>* warnings) {
    ProjectProblems problems;
    GameFileContents c = Project_Load(dir, problems);
    // Warnings are passed on before the errors are thrown, so the caller gets them in either case.
    if (warnings) warnings->insert(warnings->end(), problems.warnings.begin(), problems.warnings.end());
    if (!problems.errors.empty()) {
        std::string all;
        // All errors are joined with newlines into one BuildError.
        for (const std::string& e : problems.errors) all += (all.empty() ? "" : "\n") + e;
        throw BuildError(all);
    }
    return c;
}

std::vector<std::string> Project_Save(const GameFileContents& c, const fs::path& dir,
                                      const DumpOptions& options) {
    std::error_code ec;
    // symlink_status makes a link at dir count as present. is_directory and is_empty follow the
    // link, so a link to an empty folder is accepted.
    if (fs::exists(fs::symlink_status(dir, ec)) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)) &&
        !options.force) {
        throw BuildError(dir.string() +
                         ": the folder is not empty; dump into a new or empty folder, or give --force to "
                         "replace the files a dump writes");
    }
    fs::create_directories(dir);
    DumpGuard guard(dir, options.force);
    // A name two resources share stays in the project, marked; references to them stay numbers.
    std::map<std::string, int> uses;
    ProjectNames names;
    for (int k = 0; k < kResourceKindCount; k++)
        for (const auto& e : c.data.resources[static_cast<size_t>(k)].entries)
            if (e && static_cast<ResourceKind>(k) != ResourceKind::kTrigger) uses[e->name]++;
    for (int k = 0; k < kResourceKindCount; k++) {
        const auto& entries = c.data.resources[static_cast<size_t>(k)].entries;
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i])
                names.Add(static_cast<ResourceKind>(k), static_cast<int32_t>(i), entries[i]->name, true);
    }
    // The game file and extensions are written before the resource folders.
    Project_SaveGame(c, dir, names);
    Extensions_Save(dir, c.data.extensionPackages);
    for (int k = 0; k < kResourceKindCount; k++)
        SaveKind(dir, static_cast<ResourceKind>(k), c.data.resources[static_cast<size_t>(k)], names, uses);
    SaveConstants(dir, c.constants);
    SaveIncluded(dir, c.dataFiles);
    // The folder is made only when there is init code. The files are named 0000.bscript and
    // onward, which is the order SortedFiles reads them back in.
    for (size_t i = 0; i < c.data.libraryInit.size(); i++) {
        fs::create_directories(dir / "library_init");
        const std::string& code = c.data.libraryInit[i];
        Project_WriteText(dir / "library_init" / Numbered(i, ".bscript"),
                          LineEnds_RoundTrip(code) ? LineEnds_ToSystem(code) : code);
    }
    // Returns, relative and sorted, every file in the folder that this dump did not write, such as
    // files left over when force is given.
    return guard.Others();
}

}  // namespace brindle::tools

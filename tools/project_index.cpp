// Which resources a kind's folder holds: the files themselves, each at the index its file gives or
// else in the order of their names, or the order an optional "index.toml" gives. Every resource
// file of the folder must be listed there.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "parsed_files.h"
#include "project.h"
#include "project_files.h"
#include "project_internal.h"
#include "toml_in.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

// The file that makes a resource of each kind (besides "STEM.bin", the raw record).
constexpr std::string_view kMainExtension[kResourceKindCount] = {
    ".json", ".toml", ".toml", ".png", ".toml", ".bscript", ".toml", ".json", ".json", ".json",
};

// A kind may hold at most this many resources.
constexpr int64_t kMaxResources = 1000000;

// The stems of the files in dir that make a resource, by name.
std::set<std::string> ResourceStems(const fs::path& dir, ResourceKind kind,
                                    std::vector<std::string>& errors) {
    // Stems go in a set, so a resource that has both its main file and a "STEM.bin" counts once.
    // The set also hands the stems out in name order, which FromFiles relies on for its numbering.
    std::set<std::string> stems;
    std::error_code ec;
    const std::string_view main = kMainExtension[static_cast<int>(kind)];
    // A listing failure does not stop anything here; it is reported once after the loop, as one
    // error for the whole folder.
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(dir, &ec)) {
        if (e.type != ProjectFiles::Type::kFile) continue;
        const std::string& file = e.name;
        // Each file is tested against both extensions. A file that matches neither is ignored
        // without an error.
        for (std::string_view ext : {main, std::string_view(".bin")}) {
            // The file must be longer than the extension, so a file named just ".json" or ".bin"
            // gives no stem.
            if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
                continue;
            const std::string stem = file.substr(0, file.size() - ext.size());
            // A bad name is reported and skipped, so the file never becomes a resource; for
            // example "my sprite.png" fails on the space.
            if (!Project_PlainStem(stem)) {
                errors.push_back(
                    fmt::format("{}/{}: a resource file name is letters, digits, \"_\", \"-\" and \".\"",
                                Project_KindFolder(kind), file));
                continue;
            }
            // For the TOML kinds the folder's own index.toml would otherwise give the stem
            // "index". That stem is dropped for every kind, so no resource can be named "index".
            if (stem != "index") stems.insert(stem);
        }
    }
    if (ec)
        errors.push_back(
            fmt::format("{}: cannot read the folder ({})", Project_KindFolder(kind), ec.message()));
    return stems;
}

// The index a resource's own file gives ("index" at its top), for the kinds whose file is JSON or
// TOML; nothing when it gives none, or when a raw record makes the resource. A file that cannot be
// read or parsed gives none here: building it reports why.
std::optional<int32_t> OwnIndex(const fs::path& dir, ResourceKind kind, const std::string& stem,
                                std::vector<std::string>& errors) {
    const std::string_view ext = kMainExtension[static_cast<int>(kind)];
    std::error_code ec;
    // Only JSON and TOML files can carry an index. When "STEM.bin" exists it makes the resource
    // instead, so the main file is not read at all.
    if ((ext != ".json" && ext != ".toml") || Files_Exists(dir / (stem + ".bin"), ec)) return std::nullopt;
    const fs::path path = dir / (stem + std::string(ext));
    std::optional<int64_t> value;
    try {
        const std::string text = Project_ReadText(path);
        // A cheap text search comes first: a file without the word anywhere cannot have the key,
        // and it skips both the parse and the keeping below.
        if (text.find("index") == std::string::npos) return std::nullopt;  // most files: no parse
        // The parsed file is kept for the build of the resource, which then does not parse it again.
        if (ext == ".json") {
            // Parsing without exceptions: broken JSON comes back discarded and gives no index,
            // with no error here and nothing kept.
            nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded()) return std::nullopt;
            const bool given = j.is_object() && j.contains("index");
            // A present key whose value is not an integer (a string, 1.5) leaves value empty while
            // given stays true, so the code goes on to the range error below.
            if (given && j["index"].is_number_integer()) value = j["index"].get<int64_t>();
            // The parsed file is kept whether or not it had an index, since the search above can
            // match the word anywhere in the text.
            ParsedFiles_KeepJson(path, std::move(j));
            if (!given) return std::nullopt;
        } else {
            // When Toml_Parse throws on a bad file, the catch below takes over, giving no index
            // and no error.
            toml::value v = Toml_Parse(path);
            const bool given = v.is_table() && v.contains("index");
            if (given && v.at("index").is_integer()) value = v.at("index").as_integer();
            ParsedFiles_KeepToml(path, std::move(v));
            if (!given) return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Reached only when the key is present. The value must lie in 0..999999, so 1000000 or -1
    // becomes an error, and the resource is then numbered as if it gave no index.
    if (value && *value >= 0 && *value < kMaxResources) return static_cast<int32_t>(*value);
    errors.push_back(fmt::format("{}/{}{}: index must be a whole number from 0 to {}",
                                 Project_KindFolder(kind), stem, ext, kMaxResources - 1));
    return std::nullopt;
}

// Names the file that makes a resource, for messages: "STEM.bin" when it exists, otherwise the
// kind's main file. A failed existence check reads as no raw file.
std::string FileOf(ResourceKind kind, const fs::path& dir, const std::string& stem) {
    std::error_code ec;
    const bool raw = Files_Exists(dir / (stem + ".bin"), ec);
    return fmt::format("{}/{}{}", Project_KindFolder(kind), stem,
                       raw ? std::string_view(".bin") : kMainExtension[static_cast<int>(kind)]);
}

// Without an index.toml: a resource whose file gives its index takes that place, and the others
// fill the free places from 0 up in the order of their names.
KindList FromFiles(const fs::path& dir, ResourceKind kind, const std::set<std::string>& stems,
                   std::vector<std::string>& errors) {
    // numbered is sorted by index and rest keeps the set's name order; the merge below depends on
    // both.
    std::map<int32_t, std::string> numbered;
    std::vector<std::string> rest;
    for (const std::string& stem : stems) {
        const std::optional<int32_t> own = OwnIndex(dir, kind, stem, errors);
        if (!own) {
            rest.push_back(stem);
        } else if (auto [it, fresh] = numbered.emplace(*own, stem); !fresh) {
            errors.push_back(fmt::format("{}: index {} is also the index of {}", FileOf(kind, dir, stem),
                                         *own, FileOf(kind, dir, it->second)));
        }
    }
    KindList list;
    auto add = [&](int32_t index, const std::string& stem) {
        // Trigger items get an empty name, as ListKind gives them with an index.toml. count
        // becomes the last added index plus one, which is the largest, because items are added in
        // rising index order.
        list.items.push_back({index, kind == ResourceKind::kTrigger ? "" : stem, stem, false});
        list.count = index + 1;
    };
    // Merge: before each unnumbered stem takes place "at", any numbered resource sitting at that
    // place is added and "at" moves past it. Example: stems a, b, c with b giving 5 yields a 0, c
    // 1, b 5 and count 6, with 2 to 4 left as holes. With b giving 1 it yields a 0, b 1, c 2.
    auto next = numbered.begin();
    int32_t at = 0;
    for (const std::string& stem : rest) {
        for (; next != numbered.end() && next->first == at; ++next, ++at) add(at, next->second);
        add(at++, stem);
    }
    // Numbered resources beyond the last filled place are added at their own indices, keeping any
    // gaps before them.
    for (; next != numbered.end(); ++next) add(next->first, next->second);
    return list;
}

// With an index.toml, the index a file gives must be the one the index.toml gives it.
void CheckOwnIndices(const fs::path& dir, ResourceKind kind, const KindList& list,
                     std::vector<std::string>& errors) {
    // OwnIndex may add its own range errors here. A file without an index, or with one that cannot
    // be read, is not checked against the list.
    for (const auto& item : list.items) {
        const std::optional<int32_t> own = OwnIndex(dir, kind, item.stem, errors);
        if (own && *own != item.index)
            errors.push_back(fmt::format("{}: index {}, but {}/index.toml gives it index {}",
                                         FileOf(kind, dir, item.stem), *own, Project_KindFolder(kind),
                                         item.index));
    }
}

KindList FromIndex(const fs::path& indexFile, const std::string& where, std::vector<std::string>& errors) {
    // Toml_Parse and the toml::find calls throw on a bad file or a wrong type; ListKind catches
    // these and reports them.
    const toml::value index = Toml_Parse(indexFile);
    KindList list;
    int32_t next = 0;
    // Each entry is checked before it is taken. One out of range, or with a stem that is not
    // plain, is reported and dropped, and next stays where it was. A kept entry sets next to its
    // index plus one, so an unnumbered entry follows the one kept before it.
    auto add = [&](int32_t i, std::string name, std::string stem, bool shared) {
        const std::string at = fmt::format("{}: resource {}", where, i);
        if (i < 0 || i >= kMaxResources) return errors.push_back(at + ": index out of range");
        if (!Project_PlainStem(stem)) return errors.push_back(at + ": file must be a plain file name");
        list.items.push_back({i, std::move(name), std::move(stem), shared});
        next = i + 1;
    };
    // An "order" array gives names that are also their stems, at consecutive places from next. The
    // "resource" tables are read after it and continue from the end of the order. Example: order
    // ["a","b"] and a resource without an index puts that resource at 2.
    if (index.contains("order")) {
        for (const std::string& name : toml::find<std::vector<std::string>>(index, "order"))
            add(next, name, name, false);
    }
    if (index.contains("resource")) {
        for (const toml::value& r : toml::find<std::vector<toml::value>>(index, "resource")) {
            // A resource's own index may jump forwards or backwards, and the next unnumbered
            // resource follows it.
            const int32_t i =
                r.contains("index") ? static_cast<int32_t>(toml::find<int64_t>(r, "index")) : next;
            std::string name = Toml_GetString(r, "name");
            // The file defaults to the name. When only "file" is given, the name is then taken
            // from it, so either key alone is enough.
            std::string stem = Toml_GetString(r, "file", name);
            if (!r.contains("name") && r.contains("file")) name = stem;
            add(i, std::move(name), std::move(stem), toml::find_or<bool>(r, "shared_name", false));
        }
    }
    int64_t count = 0;
    // count starts at one past the highest index kept, or 0 for an empty list.
    for (const auto& item : list.items) count = std::max<int64_t>(count, int64_t{item.index} + 1);
    // A given count may add empty places at the end but may not cut items off. Example: items up
    // to index 4 make count 5; "count = 3" is reported and 5 is kept, while "count = 8" makes
    // places 5 to 7 holes.
    if (index.contains("count")) {
        const int64_t given = toml::find<int64_t>(index, "count");
        if (given < 0 || given > kMaxResources) {
            errors.push_back(where + ": count out of range");
        } else if (given < count) {
            errors.push_back(fmt::format("{}: resource {}: index outside 0..count-1", where, count - 1));
        } else {
            count = given;
        }
    }
    list.count = static_cast<int32_t>(count);
    std::set<int32_t> seen;
    std::map<std::string, int32_t> stems;
    // Duplicate indices and duplicate files are reported, but both items stay in the list.
    // stems[item.stem] gives the index of the first item that used that file.
    for (const auto& item : list.items) {
        if (!seen.insert(item.index).second)
            errors.push_back(fmt::format("{}: resource {}: index given twice", where, item.index));
        if (!stems.emplace(item.stem, item.index).second)
            errors.push_back(fmt::format("{}: resource {}: the file \"{}\" is also resource {}", where,
                                         item.index, item.stem, stems[item.stem]));
    }
    return list;
}

}  // namespace

// Declared here because Project_ListKind, which calls it, comes first.
static KindList ListKind(const fs::path& root, ResourceKind kind, std::vector<std::string>& errors);

std::string_view Project_MainExtension(ResourceKind kind) {
    return kMainExtension[static_cast<int>(kind)];
}

bool Project_PlainStem(std::string_view s) {
    // The stem has at most 100 characters and never a leading dot, which rules out "." and "..".
    // Only the characters below are allowed, so no path separator can appear.
    if (s.empty() || s.size() > 100 || s[0] == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

// An object's folder holds the code of its events: a folder whose object is not there is reported.
void CheckCodeFolders(const fs::path& dir, ResourceKind kind, const KindList& list,
                      std::vector<std::string>& errors) {
    // Only objects have code folders; the subfolders of other kinds are left alone.
    if (kind != ResourceKind::kObject) return;
    std::set<std::string> stems;
    for (const auto& item : list.items) stems.insert(item.stem);
    std::error_code ec;
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(dir, &ec)) {
        const std::string& name = e.name;
        // Each subfolder must be the stem of a listed object. A folder whose object is missing or
        // unlisted is reported, and a listing failure here is not.
        if (e.type == ProjectFiles::Type::kFolder && !stems.count(name))
            errors.push_back(fmt::format("{}/{}/: event code of an object that is not there ({}/{}.json)",
                                         Project_KindFolder(kind), name, Project_KindFolder(kind), name));
    }
}

KindList Project_ListKind(const fs::path& root, ResourceKind kind, std::vector<std::string>& errors) {
    // The folder check runs on the list as built, so with an index.toml it compares against the
    // listed stems rather than the files present.
    KindList list = ListKind(root, kind, errors);
    CheckCodeFolders(root / Project_KindFolder(kind), kind, list, errors);
    return list;
}

static KindList ListKind(const fs::path& root, ResourceKind kind, std::vector<std::string>& errors) {
    const fs::path dir = root / Project_KindFolder(kind);
    const std::string where = fmt::format("{}/index.toml", Project_KindFolder(kind));
    std::error_code ec;
    // A kind without a folder has no resources: the result is an empty list with count 0 and no
    // error.
    if (!Files_IsFolder(dir, ec)) return {};
    // Stems are gathered before the branch, so badly named files are reported with or without an
    // index.toml.
    const std::set<std::string> stems = ResourceStems(dir, kind, errors);
    if (!Files_Exists(dir / "index.toml")) return FromFiles(dir, kind, stems, errors);
    KindList list;
    try {
        list = FromIndex(dir / "index.toml", where, errors);
    } catch (const std::exception& e) {
        Project_AddProblems(root, e.what(), errors);
        return {};
    }
    CheckOwnIndices(dir, kind, list, errors);
    std::set<std::string> listed;
    for (auto& item : list.items) {
        // Trigger names are always emptied, as in FromFiles, whatever the index.toml says.
        if (kind == ResourceKind::kTrigger) item.name.clear();
        listed.insert(item.stem);
    }
    // Each resource file in the folder must appear in the list. A listed stem with no file is not
    // reported here.
    for (const std::string& stem : stems)
        if (!listed.count(stem))
            errors.push_back(fmt::format(
                "{}/{}{}: not listed in {}; list it there or remove the file", Project_KindFolder(kind), stem,
                Files_Exists(dir / (stem + ".bin")) ? std::string(".bin")
                                                    : std::string(kMainExtension[static_cast<int>(kind)]),
                where));
    return list;
}

void Project_AddProblems(const fs::path& root, const std::string& what, std::vector<std::string>& errors) {
    std::istringstream in(Project_Relative(root, Toml_ShortError(what)));
    // Blank lines are dropped, so a message ending in a newline adds no empty problem.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) errors.push_back(line);
}

std::string Project_Relative(const fs::path& root, std::string message) {
    // The prefix always ends in "/", so only whole folder prefixes are cut. Example: root "proj"
    // turns "proj/sprites/a.json: bad" into "sprites/a.json: bad". Every occurrence is removed,
    // searching again from where the last one was cut.
    const std::string prefix = root.string() + (root.string().ends_with('/') ? "" : "/");
    for (size_t at = message.find(prefix); at != std::string::npos; at = message.find(prefix, at))
        message.erase(at, prefix.size());
    return message;
}

}  // namespace brindle::tools

// Extension packages: "extensions/NAME/package.toml" describes one package (its files, their
// functions and constants, init and final functions) and "extensions/NAME/files/" holds the files'
// bytes; code files are plain text with the system's line ends. A package that would not build
// back the same (records of other versions) stays one raw record, "extensions/NNNN.bin".
#include <algorithm>
#include <map>
#include <set>

#include "game/extension_records.h"
#include "game/sections.h"
#include "line_ends.h"
#include "project.h"
#include "project_files.h"
#include "project_internal.h"
#include "toml_in.h"
#include "toml_out.h"

namespace brindle::tools {

namespace fs = std::filesystem;

namespace {

// Index 0 is empty so that a file kind from 1 to 4 indexes its own name directly; KindOf and
// SaveFile both rely on this layout.
constexpr const char* kKindNames[] = {"", "native", "code", "none", "other"};

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string Text(const std::vector<uint8_t>& b) {
    return {b.begin(), b.end()};
}

// A plain file name for the folder or the files/ entry: letters, digits, "_-." only, unique.
std::string PlainName(const std::string& want, const std::string& fallback, std::set<std::string>& used) {
    // Only the last path component is kept: with no slash, npos + 1 wraps to 0 and the whole
    // string is used.
    std::string leaf = want.substr(want.find_last_of("/\\") + 1);
    std::string n;
    for (char c : leaf) n += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') ? c : '_';
    // An empty result, or one starting with a dot, gets the fallback put in front, so with
    // fallback "file" an empty name becomes "file" and ".x" becomes "file.x".
    if (n.empty() || n[0] == '.') n = fallback + n;
    std::string out = n;
    // Repeats get a counter starting at 2: a second "My_Ext.dll" becomes "My_Ext.dll_2" and a
    // third "My_Ext.dll_3". The set keeps every name already handed out.
    for (int k = 2; !used.insert(out).second; ++k) out = n + "_" + std::to_string(k);
    return out;
}

int32_t KindOf(const toml::value& f, const fs::path& file) {
    const toml::value& v = toml::find(f, "kind");
    if (v.is_integer()) return static_cast<int32_t>(v.as_integer());
    const std::string k = v.as_string();
    for (int32_t i = 1; i <= 4; ++i)
        if (k == kKindNames[i]) return i;
    throw BuildError(file.string() + ": kind must be native, code, none or other");
}

int32_t Convention(const toml::value& fn) {
    // A missing convention, or any string other than "stdcall", gives cdecl. An integer passes
    // through unchanged, and SaveFunction writes that form for values it has no name for.
    if (!fn.contains("convention")) return kExtCallCdecl;
    const toml::value& v = toml::find(fn, "convention");
    if (v.is_integer()) return static_cast<int32_t>(v.as_integer());
    return v.as_string() == "stdcall" ? 11 : kExtCallCdecl;
}

CExtensionFunction LoadFunction(const toml::value& v) {
    CExtensionFunction fn;
    fn.s_name = Toml_GetString(v, "name");
    fn.s_extname = Toml_GetString(v, "external_name");
    fn.s_kind = Convention(v);
    fn.s_id = static_cast<int32_t>(toml::find<int64_t>(v, "id"));
    fn.s_argcount = static_cast<int32_t>(toml::find_or<int64_t>(v, "argument_count", -1));
    const auto types = toml::find_or<std::vector<int32_t>>(v, "argument_types", {});
    // Only as many types as the fixed array holds are taken. Extra entries are dropped, and
    // missing ones leave the remaining slots as the function object starts them.
    for (size_t i = 0; i < types.size() && i < fn.s_argtype.size(); ++i) fn.s_argtype[i] = types[i];
    fn.s_returntype = static_cast<int32_t>(toml::find_or<int64_t>(v, "return_type", kExtArgReal));
    return fn;
}

CExtensionFile LoadFile(const toml::value& v, const fs::path& dir) {
    CExtensionFile f;
    f.s_filename = Toml_GetString(v, "name");
    f.s_kind = KindOf(v, dir / "package.toml");
    f.s_init = Toml_GetString(v, "init");
    f.s_final = Toml_GetString(v, "final");
    if (f.s_kind != kExtFileNoData) {
        const std::string data = Toml_GetString(v, "data");
        // The data name must be a single plain entry directly in files/, so empty names, names
        // with either slash, and ".." are refused.
        if (data.empty() || data.find_first_of("/\\") != std::string::npos || data == "..")
            throw BuildError((dir / "package.toml").string() + ": " + f.s_filename + " needs data, a file in files/");
        std::string bytes = Project_ReadText(dir / "files" / data);
        // Code files are converted from the system's line ends to the stored form unless text =
        // false. SaveFile writes false when that conversion would not give back the stored bytes.
        if (f.s_kind == kExtFileCode && toml::find_or<bool>(v, "text", true)) bytes = LineEnds_ToStored(bytes);
        f.s_data = Bytes(bytes);
    }
    if (v.contains("function"))
        for (const toml::value& fn : toml::find<std::vector<toml::value>>(v, "function"))
            f.s_functions.push_back(LoadFunction(fn));
    if (v.contains("constant"))
        for (const toml::value& c : toml::find<std::vector<toml::value>>(v, "constant"))
            f.s_constants.push_back({Toml_GetString(c, "name"), Toml_GetString(c, "value")});
    return f;
}

CStream LoadPackage(const fs::path& dir, int64_t& order) {
    const toml::value v = Toml_Parse(dir / "package.toml");
    CExtensionPackage pkg;
    // The name defaults to the folder's own name and the folder to "temp0". The order is handed
    // back to Extensions_Load for sorting, and the key (default 0) goes into the written record.
    pkg.s_name = Toml_GetString(v, "name", dir.filename().string());
    pkg.s_folder = Toml_GetString(v, "folder", "temp0");
    order = toml::find_or<int64_t>(v, "order", 0);
    if (v.contains("file"))
        for (const toml::value& f : toml::find<std::vector<toml::value>>(v, "file"))
            pkg.s_includes.push_back(LoadFile(f, dir));
    CStream out;
    ExtensionPackage_Write(out, pkg, static_cast<int32_t>(toml::find_or<int64_t>(v, "key", 0)));
    return out;
}

void SaveFunction(TomlOut& t, const CExtensionFunction& fn) {
    t.ArrayTable("file.function");
    t.Key("name", fn.s_name);
    t.Key("external_name", fn.s_extname);
    if (fn.s_kind == kExtCallCdecl) {
        t.Key("convention", "cdecl");
    } else if (fn.s_kind == 11) {
        t.Key("convention", "stdcall");
    } else {
        t.Key("convention", int64_t{fn.s_kind});
    }
    t.Key("id", int64_t{fn.s_id});
    t.Key("argument_count", int64_t{fn.s_argcount});
    t.Key("argument_types", std::vector<int32_t>(fn.s_argtype.begin(), fn.s_argtype.end()));
    t.Key("return_type", int64_t{fn.s_returntype});
}

void SaveFile(TomlOut& t, const CExtensionFile& f, const fs::path& dir, std::set<std::string>& used) {
    t.ArrayTable("file");
    t.Key("name", f.s_filename);
    t.Key("kind", f.s_kind >= 1 && f.s_kind <= 4 ? kKindNames[f.s_kind] : "");
    t.Key("init", f.s_init);
    t.Key("final", f.s_final);
    if (f.s_kind != kExtFileNoData) {
        // The data file's name comes from the file's own name and is made unique within this
        // package; two files named "a.dll" become "a.dll" and "a.dll_2".
        const std::string data = PlainName(f.s_filename, "file", used);
        t.Key("data", data);
        std::string bytes = Text(f.s_data);
        // Code is kept as text only when LineEnds_RoundTrip reports that the conversion gives back
        // the same bytes. Otherwise the bytes are written untouched, and text = false tells
        // LoadFile not to convert them.
        const bool text = f.s_kind == kExtFileCode && LineEnds_RoundTrip(bytes);
        if (f.s_kind == kExtFileCode) t.Key("text", text);
        fs::create_directories(dir / "files");
        Project_WriteText(dir / "files" / data, text ? LineEnds_ToSystem(bytes) : bytes);
    }
    for (const CExtensionFunction& fn : f.s_functions) SaveFunction(t, fn);
    for (const CExtensionConstant& c : f.s_constants) {
        t.ArrayTable("file.constant");
        t.Key("name", c.s_name);
        t.Key("value", c.s_value);
    }
}

// The package as text, when the text builds back to the same record; false otherwise.
bool SavePackage(const CStream& record, size_t order, const fs::path& root, std::set<std::string>& folders) {
    CStream in(record.Bytes());
    CExtensionPackage pkg;
    ExtensionRawInfo info;
    try {
        // The record must read as one whole keyed package with nothing left over. A short or
        // damaged record raises StreamError, which also sends it to the raw form.
        if (!ExtensionPackage_ReadRaw(in, pkg, info) || in.Remaining() != 0 || !info.keyed) return false;
    } catch (const StreamError&) {
        return false;
    }
    for (const CExtensionFile& f : pkg.s_includes)
        if (f.s_kind < 1 || f.s_kind > 4) return false;
    CStream again;
    // The package is written again with the same key, and the first contentsAt bytes of both must
    // agree. Any difference means the text could not rebuild the record, so it stays raw.
    ExtensionPackage_Write(again, pkg, info.key);
    const auto a = record.Bytes().first(info.contentsAt);
    if (again.Size() < info.contentsAt || !std::equal(a.begin(), a.end(), again.Bytes().begin())) return false;
    // The shared set keeps folder names unique across all packages of one save. A package with an
    // empty name gets the folder "package".
    const fs::path dir = root / "extensions" / PlainName(pkg.s_name, "package", folders);
    fs::create_directories(dir);
    TomlOut t;
    t.Comment("An extension package: its files in files/, their functions and constants.");
    t.Key("name", pkg.s_name);
    t.Key("folder", pkg.s_folder);
    t.Key("order", static_cast<int64_t>(order));
    t.Key("key", int64_t{info.key});
    std::set<std::string> used;
    for (const CExtensionFile& f : pkg.s_includes) SaveFile(t, f, dir, used);
    Project_WriteText(dir / "package.toml", t.Text());
    return true;
}

std::string Numbered(size_t i) {
    std::string n = std::to_string(i);
    // Pads to four digits: 7 gives "0007.bin" and 123 gives "0123.bin". Numbers of five or more
    // digits are written as they are.
    return std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n + ".bin";
}

}  // namespace

void Extensions_Load(const fs::path& root, std::vector<CStream>& out) {
    const fs::path dir = root / "extensions";
    if (!Files_IsFolder(dir)) return;
    std::vector<fs::path> entries;
    for (const ProjectFiles::Entry& e : ProjectFiles_Current().List(dir, nullptr))
        entries.push_back(dir / e.name);
    // Sorting the paths first makes packages with equal order come out in path order, because the
    // multimap keeps equal keys in insertion order.
    std::sort(entries.begin(), entries.end());
    std::multimap<int64_t, CStream> ordered;
    for (const fs::path& p : entries) {
        if (Files_IsFolder(p) && Files_Exists(p / "package.toml")) {
            int64_t order = 0;
            CStream pkg = LoadPackage(p, order);
            ordered.emplace(order, std::move(pkg));
        } else if (Files_IsFile(p) && p.extension() == ".bin") {
            CStream pkg(Bytes(Project_ReadText(p)));
            bool ok = false;
            try {
                // Each raw file is walked to check that it holds exactly one package record and
                // nothing after it; a read error counts as a failed check.
                ok = Sections_WalkExtensionPackage(pkg) && pkg.Remaining() == 0;
            } catch (const StreamError&) {
            }
            if (!ok) throw BuildError(p.string() + ": not one whole extension package record");
            pkg.SetPosition(0);
            // The order comes from the file stem, so "0007.bin" gives 7; a stem that does not
            // start with digits gives 0.
            int64_t order = std::atoll(p.stem().string().c_str());
            ordered.emplace(order, std::move(pkg));
        }
    }
    for (auto& [order, pkg] : ordered) out.push_back(std::move(pkg));
}

void Extensions_Save(const fs::path& root, const std::vector<CStream>& packages) {
    std::set<std::string> folders;
    // Index i is both the order written into package.toml and the number of a raw file, so loading
    // puts text and raw packages back in their saved sequence.
    for (size_t i = 0; i < packages.size(); i++) {
        if (SavePackage(packages[i], i, root, folders)) continue;
        fs::create_directories(root / "extensions");
        Project_WriteText(root / "extensions" / Numbered(i), Text(packages[i].Data()));
    }
}

}  // namespace brindle::tools

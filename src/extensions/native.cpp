/*
 * Binds functions of native shared libraries and calls them through libffi. Define reuses a handle
 * already open under the same key. Otherwise Candidates lists the paths to try, and LoadFile
 * checks each before dlopen. The symbol from dlsym then becomes a new entry, and its index is the
 * id. Call checks the id, the count and the handle, lays out doubles and char pointers for libffi,
 * and returns a double or a copied string. Free and the destructor dlclose each shared handle
 * once. The search settings must be filled before Define is used.
 */
#include "extensions/native.h"

#include <dlfcn.h>
#include <ffi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/trace.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // Bytes go through unsigned char before tolower, because passing a negative char is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Windows names use "\" between folders.
std::string SlashPath(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The exact name, then the stem with ".so", then "lib" + stem + ".so".
std::vector<std::string> NameVariants(const std::string& leaf) {
    // For "foo.dll" this gives foo.dll, foo.so and libfoo.so. For "libx.so" the stem is "libx", so
    // the duplicate libx.so is dropped, leaving libx.so and liblibx.so.
    const std::string stem = fs::path(leaf).stem().string();
    std::vector<std::string> names{leaf};
    for (std::string n : {stem + ".so", "lib" + stem + ".so"})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
}

void TraceTry(const std::string& path, const std::string& why) {
    Trace_Write("Native library " + path + ": " + why);
}

// A call's arguments as libffi wants them: one slot per argument, the strings' bytes owned here.
struct FfiArgs {
    // libffi takes a pointer to each argument's value, so ptrs points into reals or texts. For a
    // string, texts[k] points into the caller's own string, so args must outlive the call.
    std::array<ffi_type*, kExternalMaxArgs> types{};
    std::array<void*, kExternalMaxArgs> ptrs{};
    std::array<double, kExternalMaxArgs> reals{};
    std::array<const char*, kExternalMaxArgs> texts{};
};

void FillArgs(const RExternal& e, int32_t argc, const RValue* args, FfiArgs& a) {
    for (int32_t i = 0; i < argc; ++i) {
        const auto k = static_cast<size_t>(i);
        if (e.argtype[k] == kExternalArgString) {
            a.texts[k] = args[i].str().c_str();
            a.types[k] = &ffi_type_pointer;
            a.ptrs[k] = &a.texts[k];
        } else {
            a.reals[k] = args[i].val;
            a.types[k] = &ffi_type_double;
            a.ptrs[k] = &a.reals[k];
        }
    }
}

}  // namespace

bool Native_IsWindowsLibrary(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[2] = {};
    // A file too short to read two bytes counts as not Windows, and dlopen then reports its own
    // reason.
    const bool mz = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    std::fclose(f);
    return mz;
}

bool Native_PathInside(const std::string& path, const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path d = fs::weakly_canonical(dir, ec);
    if (ec) return false;
    // Paths are compared whole component by component, not character by character. Dir /tmp/g
    // contains /tmp/g/x/a.so and /tmp/g itself, but not /tmp/gx/a.so.
    auto [dEnd, pIt] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    return dEnd == d.end();
}

NativeTable::~NativeTable() {
    std::vector<void*> closed;
    for (RExternal& e : table_) {
        // Define hands one handle to every entry of a library, so the closed list makes sure each
        // handle gets one dlclose.
        if (e.dll_handle && std::find(closed.begin(), closed.end(), e.dll_handle) == closed.end()) {
            dlclose(e.dll_handle);
            closed.push_back(e.dll_handle);
        }
        e.dll_handle = nullptr;
    }
}

std::vector<std::string> NativeTable::Candidates(const std::string& dll, const std::string* packageDir) const {
    const std::string name = SlashPath(dll);
    std::vector<std::string> out;
    if (name.empty()) return out;
    const fs::path given(name);
    // A relative parent path resolves against the current directory when made absolute in
    // LoadFile.
    if (given.has_parent_path()) {
        // A path chosen by the game's code: that folder only.
        for (const std::string& n : NameVariants(given.filename().string()))
            out.push_back((given.parent_path() / n).string());
        return out;
    }
    // Take gameDir /g, packageDirs [/p], userDir /u and name foo.dll. The candidates are
    // /g/foo.dll, /g/foo.so, /g/libfoo.so, then the same three in /p and in /u. Empty folders are
    // skipped.
    std::vector<std::string> dirs{search.gameDir};
    if (packageDir) {
        dirs.push_back(*packageDir);
    } else {
        dirs.insert(dirs.end(), search.packageDirs.begin(), search.packageDirs.end());
    }
    dirs.push_back(search.userDir);
    for (const std::string& d : dirs) {
        if (d.empty()) continue;
        for (const std::string& n : NameVariants(name)) out.push_back((fs::path(d) / n).string());
    }
    return out;
}

void* NativeTable::LoadFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        // Load matches this exact text, so changing it changes which reason reaches the log.
        why = "no such file";
        return nullptr;
    }
    if (Native_IsWindowsLibrary(path)) {
        why = path + " is a Windows library; a Linux build of it is needed";
        return nullptr;
    }
    // An empty tempDir makes nothing count as game data. Without an allowGameCode callback, files
    // below tempDir never load.
    if (Native_PathInside(path, search.tempDir) && !(search.allowGameCode && search.allowGameCode(path))) {
        why = "it came with the game data, and native code of a game loads only when the player allows it "
              "(brindle run --allow-native)";
        return nullptr;
    }
    // RTLD_NOW resolves the library's undefined symbols at load time, so a missing dependency
    // fails here rather than on a later call.
    void* h = dlopen(fs::absolute(path, ec).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        why = e ? e : "the library did not load";
    }
    return h;
}

void* NativeTable::Load(const std::string& shown, const std::string& dll, const std::string* packageDir) {
    std::string last = "no file of that name was found";
    for (const std::string& path : Candidates(dll, packageDir)) {
        std::string why;
        if (void* h = LoadFile(path, why)) {
            TraceTry(path, "loaded");
            return h;
        }
        TraceTry(path, why);
        // A real refusal outlives later missing files. A Windows build at /g/foo.dll followed by
        // absent variants logs the Windows reason.
        if (why != "no such file") last = why;
    }
    Trace_Write("LoadLibrary on DLL " + shown + " failed - error - " + last);
    return nullptr;
}

int32_t NativeTable::Define(const std::string& dll, const std::string& name, int32_t calltype, bool restypeString,
                            const std::array<int32_t, 17>& argtypes, int32_t argnumb,
                            const std::string* packageDir) {
    // Only -1 through 16 are accepted. -1 means any count at call time.
    if (argnumb > kExternalMaxArgs || argnumb < -1) return -1;
    if (argnumb > 4)
        for (int32_t i = 0; i < argnumb; ++i)
            if (argtypes[static_cast<size_t>(i)] == kExternalArgString) return -1;
    // A package's library is its own: two packages may carry files of one name.
    const std::string key = packageDir ? (fs::path(*packageDir) / dll).string() : dll;
    void* handle = nullptr;
    for (const RExternal& e : table_)
        if (e.dll_handle && SameNameIgnoringCase(e.dll_name, key)) handle = e.dll_handle;
    const bool fresh = handle == nullptr;
    if (fresh) handle = Load(key, dll, packageDir);
    if (!handle) return -1;
    // Clearing dlerror first lets the dlerror below describe this lookup alone.
    dlerror();
    // A name with an embedded NUL would be cut short by c_str, so it is refused outright.
    void* addr = name.find('\0') == std::string::npos ? dlsym(handle, name.c_str()) : nullptr;
    if (!addr) {
        const char* e = dlerror();
        Trace_Write("GetProcAddress for " + name + " on DLL " + key + " failed - error - " +
                    (e ? e : "the symbol is not there"));
        // Only a library opened by this call is closed. A reused handle still serves earlier
        // entries.
        if (fresh) dlclose(handle);
        return -1;
    }
    RExternal e;
    e.dll_name = key;
    e.dll_handle = handle;
    e.function_name = name;
    e.function_addr = addr;
    e.calltype = calltype;
    e.argnumb = argnumb;
    e.argtype = argtypes;
    e.resulttype = restypeString ? kExternalArgString : 0;
    if (table_.size() == table_.capacity()) table_.reserve(table_.size() + 5);
    table_.push_back(std::move(e));
    // Entries are never removed, since Free only nulls handles, so an id stays valid for the
    // table's lifetime.
    return static_cast<int32_t>(table_.size()) - 1;
}

void NativeTable::Call(int32_t id, int32_t argc, const RValue* args, RValue& result, std::string& error) {
    // Every failure below leaves the result at 0.
    result.setReal(0.0);
    error.clear();
    if (id < 0 || id >= Count()) {
        error = "Unable to find DLL function with id=" + std::to_string(id);
        return;
    }
    const RExternal& e = table_[static_cast<size_t>(id)];
    if ((e.argnumb >= 0 && argc != e.argnumb) || argc < 0 || argc > kExternalMaxArgs) {
        error = "Calling DLL function with wrong number of arguments.";
        return;
    }
    // The entry was freed, so function_addr no longer points into a loaded library.
    if (!e.dll_handle) {
        error = "Calling DLL function - unable to load DLL";
        return;
    }
    FfiArgs a;
    FillArgs(e, argc, args, a);
    const bool text = e.resulttype == kExternalArgString;
    ffi_cif cif;
    // FFI_DEFAULT_ABI serves both calltypes, as the header notes.
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argc), text ? &ffi_type_pointer : &ffi_type_double,
                     a.types.data()) != FFI_OK) {
        error = "Calling DLL function - the call could not be prepared";
        return;
    }
    // The result slot is at least a register wide, as libffi requires.
    union {
        double real;
        const char* chars;
        ffi_arg word;
    } ret{};
    ffi_call(&cif, FFI_FN(e.function_addr), &ret, a.ptrs.data());
    if (text) {
        // Copied at once: the library may reuse its buffer on the next call.
        result.setString(ret.chars ? std::string(ret.chars) : std::string());
    } else {
        result.setReal(ret.real);
    }
}

void NativeTable::Free(const std::string& dll) {
    void* released = nullptr;
    for (RExternal& e : table_) {
        // Every entry under that key holds the same handle, so released skips a second dlclose of
        // it. Freed ids stay refused by Call, and a new Define appends new ids.
        if (!e.dll_handle || !SameNameIgnoringCase(e.dll_name, dll)) continue;
        if (e.dll_handle != released) {
            dlclose(e.dll_handle);
            released = e.dll_handle;
        }
        e.dll_handle = nullptr;
    }
}

}  // namespace brindle

// The ini_ and registry_ families: one INI file held in memory, and the game's registry key plus
// free access to the registry store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "game/game.h"
#include "host/files.h"
#include "host/host.h"
#include "host/registry.h"
#include "platform/files.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

// INI files are meant to be small; a larger file is refused rather than read into memory.
constexpr uint64_t kMaxIniFile = uint64_t{256} << 20;

void Fail(CallContext& ctx, std::string_view message) {
    Error_ShowAction(ctx, message, false);
}

// --- INI -----------------------------------------------------------------------------------

// Replaces the file atomically, so a failed save never leaves half a file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // The temporary sits next to the target, so the rename stays within one folder; mkstemp
    // replaces the six X characters with a unique suffix.
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // Close always runs, and its failure also fails the save; the following lines read umask by
    // setting and restoring it, so with mask 022 the file gets 0644.
    ok = (::close(fd) == 0) && ok;
    // mkstemp makes the file private; an INI file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmp.c_str(), 0666 & ~mask);
    // rename over an existing file swaps in the new content in one step, so readers see either the
    // old file or the new one.
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // Any failure removes the temporary, so no stray file is left beside the INI.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// Secure mode reads an INI file anywhere but writes one only in the current folder.
bool IniWritable(CallContext& ctx) {
    // Tested on iniName, the name as the script passed it, not on the absolute path held by the
    // CIniFile.
    return !ctx.game.secureMode || Files_SecureNameOk(Host_Of(ctx.game).files.iniName);
}

void SaveIni(CallContext& ctx, CIniFile& ini) {
    // An INI that secure mode may not write is skipped here without a message; the changing
    // functions report the refusal through ChangeableIni before changing anything.
    if (!IniWritable(ctx)) return;
    // Each save writes the whole serialised file, so every change rewrites it.
    if (!WriteFileAtomically(Files_PlatformName(ini.FileName()), ini.Save())) {
        Fail(ctx, "Error writing ini file - " + ini.FileName());
    }
}

CIniFile* OpenIni(CallContext& ctx, const char* message) {
    std::optional<CIniFile>& ini = Host_Of(ctx.game).files.ini;
    if (!ini) {
        Fail(ctx, message);
        return nullptr;
    }
    return &*ini;
}

// The open INI when it may be changed; otherwise null after reporting why.
CIniFile* ChangeableIni(CallContext& ctx, const char* message) {
    CIniFile* ini = OpenIni(ctx, message);
    if (ini && !IniWritable(ctx)) {
        Fail(ctx, "In secure mode you cannot write file " + Host_Of(ctx.game).files.iniName);
        return nullptr;
    }
    return ini;
}

// Closing saves first, so even a session that only read rewrites the file when it is writable.
void CloseIni(CallContext& ctx) {
    std::optional<CIniFile>& ini = Host_Of(ctx.game).files.ini;
    if (!ini) return;
    SaveIni(ctx, *ini);
    ini.reset();
}

void F_ini_open(CallContext& ctx, int, const RValue* a, RValue&) {
    // Any open INI is saved and closed first, so after a failed open none is open.
    CloseIni(ctx);
    std::error_code ec;
    // The name is made absolute against the current folder; its folder must already exist, but the
    // file need not.
    const fs::path full = fs::absolute(Files_PlatformName(Arg_Str(a[0])), ec);
    if (ec || !platform::DirExists(full.parent_path().string())) {
        return Fail(ctx, "Error directory does not exist when opening ini file - " + full.string());
    }
    CIniFile ini(full.string());
    // A missing file gives an empty INI that is created on the first save.
    if (fs::exists(full, ec)) {
        std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(full.string(), kMaxIniFile);
        // A file that is there but cannot be read is left alone: saving over it would lose it.
        if (!bytes) return Fail(ctx, "Error reading ini file - " + full.string());
        // The bytes are passed as they are; all parsing is done by CIniFile::Load.
        ini.Load(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    Host_Of(ctx.game).files.ini = std::move(ini);
    // The CIniFile and iniName are set together only on success, so they always describe the same
    // file.
    Host_Of(ctx.game).files.iniName = Arg_Str(a[0]);
}

void F_ini_close(CallContext& ctx, int, const RValue*, RValue&) {
    CloseIni(ctx);
}

constexpr const char* kIniRead = "Trying to read from undefined INI file";
constexpr const char* kIniWrite = "Trying to write to undefined INI file";
constexpr const char* kIniChange = "Trying to change undefined INI file";

void F_ini_read_string(CallContext& ctx, int, const RValue* a, RValue& r) {
    CIniFile* ini = OpenIni(ctx, kIniRead);
    if (!ini) return;
    std::optional<std::string> v = ini->Read(Arg_Str(a[0]), Arg_Str(a[1]));
    if (v) {
        r.setString(std::move(*v));
    } else {
        // The default is returned as given, so a real default stays a real even from
        // ini_read_string.
        r = a[2];
    }
}

void F_ini_read_real(CallContext& ctx, int, const RValue* a, RValue& r) {
    CIniFile* ini = OpenIni(ctx, kIniRead);
    if (!ini) return;
    std::optional<std::string> v = ini->Read(Arg_Str(a[0]), Arg_Str(a[1]));
    // The default goes to text with IniRealToText and back through IniReadReal, so a default and a
    // stored value pass the same conversion.
    r.setReal(IniReadReal(v ? *v : IniRealToText(Arg_Real(a[2]))));
}

void F_ini_write_string(CallContext& ctx, int, const RValue* a, RValue&) {
    CIniFile* ini = ChangeableIni(ctx, kIniWrite);
    if (!ini) return;
    ini->Write(Arg_Str(a[0]), Arg_Str(a[1]), Arg_Str(a[2]));
    // Saved after every change; a failed save is reported, but the change stays in memory.
    SaveIni(ctx, *ini);
}

void F_ini_write_real(CallContext& ctx, int, const RValue* a, RValue&) {
    CIniFile* ini = ChangeableIni(ctx, kIniWrite);
    if (!ini) return;
    ini->Write(Arg_Str(a[0]), Arg_Str(a[1]), IniRealToText(Arg_Real(a[2])));
    SaveIni(ctx, *ini);
}

void F_ini_key_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (CIniFile* ini = OpenIni(ctx, kIniRead)) r.setReal(ini->KeyExists(Arg_Str(a[0]), Arg_Str(a[1])) ? 1 : 0);
}

void F_ini_section_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (CIniFile* ini = OpenIni(ctx, kIniRead)) r.setReal(ini->SectionExists(Arg_Str(a[0])) ? 1 : 0);
}

void F_ini_key_delete(CallContext& ctx, int, const RValue* a, RValue&) {
    CIniFile* ini = ChangeableIni(ctx, kIniChange);
    if (!ini) return;
    ini->DeleteKey(Arg_Str(a[0]), Arg_Str(a[1]));
    SaveIni(ctx, *ini);
}

void F_ini_section_delete(CallContext& ctx, int, const RValue* a, RValue&) {
    CIniFile* ini = ChangeableIni(ctx, kIniChange);
    if (!ini) return;
    ini->DeleteSection(Arg_Str(a[0]));
    SaveIni(ctx, *ini);
}

// --- registry ------------------------------------------------------------------------------

constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";

RegistryStore Store(CallContext& ctx) {
    // A store object is built for each call from registryDir, so nothing of it is kept between
    // calls.
    return RegistryStore(Host_Of(ctx.game).files.registryDir);
}

std::string GameKey(CallContext& ctx) {
    // Example: gameId 42 gives the key "\Software\Brindle\42", used under HKEY_CURRENT_USER.
    return "\\Software\\Brindle\\" + std::to_string(ctx.game.gameId);
}

const char* RootName(CallContext& ctx) {
    switch (Host_Of(ctx.game).files.registryRoot) {
        case RegistryRoot::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegistryRoot::Users:
            return "HKEY_USERS";
        // CurrentUser shares the return after the switch with any value not listed.
        case RegistryRoot::CurrentUser:
            break;
    }
    return kCurrentUser;
}

RegistryValue StringValue(const std::string& s) {
    RegistryValue v;
    v.type = RegistryValue::Type::String;
    v.string = s;
    return v;
}

RegistryValue RealValue(double x) {
    RegistryValue v;
    v.type = RegistryValue::Type::Binary;
    v.binary.resize(8);
    // The double's 8 bytes are stored as a Binary value; ReadReal copies them back only from a
    // Binary value of exactly 8 bytes.
    std::memcpy(v.binary.data(), &x, 8);  // little-endian on every system this runs on
    return v;
}

// Registry writes fail silently for the game; the store that cannot be written is named once on
// standard error so that the player can find out why settings are not kept.
void Write(CallContext& ctx, const char* root, const std::string& key, const std::string& name,
           const RegistryValue& v) {
    RegistryStore store = Store(ctx);
    // registryWarned is part of the game's file state, so the message is printed at most once
    // however many writes fail.
    if (!store.Write(root, key, name, v) && !Host_Of(ctx.game).files.registryWarned) {
        Host_Of(ctx.game).files.registryWarned = true;
        std::fprintf(stderr, "brindle: cannot write the registry store in %s\n", store.Dir().c_str());
    }
}

void ReadString(CallContext& ctx, const char* root, const std::string& key, const std::string& name, RValue& r) {
    std::optional<RegistryValue> v = Store(ctx).Read(root, key, name);
    // A missing value, or one of another type, reads as "".
    r.setString(v && v->type == RegistryValue::Type::String ? v->string : "");
}

void ReadReal(CallContext& ctx, const char* root, const std::string& key, const std::string& name, RValue& r) {
    std::optional<RegistryValue> v = Store(ctx).Read(root, key, name);
    double x = 0;
    // Anything else, including a missing value or a Binary value of another size, reads as 0.
    if (v && v->type == RegistryValue::Type::Binary && v->binary.size() == 8) std::memcpy(&x, v->binary.data(), 8);
    r.setReal(x);
}

// Looking a value up opens its key for writing, which makes the key when it is missing.
void Exists(CallContext& ctx, const char* root, const std::string& key, const std::string& name, RValue& r) {
    RegistryStore store = Store(ctx);
    // Because of this, a check for an absent value still leaves the key created.
    store.CreateKey(root, key);
    r.setReal(store.Read(root, key, name) ? 1 : 0);
}

// The plain registry functions always use HKEY_CURRENT_USER and the game's own key, whatever
// registry_set_root chose, and secure mode does not refuse them.
void F_registry_write_string(CallContext& ctx, int, const RValue* a, RValue&) {
    Write(ctx, kCurrentUser, GameKey(ctx), Arg_Str(a[0]), StringValue(Arg_Str(a[1])));
}
void F_registry_write_real(CallContext& ctx, int, const RValue* a, RValue&) {
    Write(ctx, kCurrentUser, GameKey(ctx), Arg_Str(a[0]), RealValue(Arg_Real(a[1])));
}
void F_registry_read_string(CallContext& ctx, int, const RValue* a, RValue& r) {
    ReadString(ctx, kCurrentUser, GameKey(ctx), Arg_Str(a[0]), r);
}
void F_registry_read_real(CallContext& ctx, int, const RValue* a, RValue& r) {
    ReadReal(ctx, kCurrentUser, GameKey(ctx), Arg_Str(a[0]), r);
}
void F_registry_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    Exists(ctx, kCurrentUser, GameKey(ctx), Arg_Str(a[0]), r);
}

bool SecureRefuses(CallContext& ctx, const std::string& key) {
    // Only the _ext writes call this; _ext reads and exists checks are allowed in secure mode.
    if (!ctx.game.secureMode) return false;
    Fail(ctx, "In Secure mode you cannot write registry entries in " + key);
    return true;
}

void F_registry_write_string_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!SecureRefuses(ctx, Arg_Str(a[0]))) {
        Write(ctx, RootName(ctx), Arg_Str(a[0]), Arg_Str(a[1]), StringValue(Arg_Str(a[2])));
    }
}
void F_registry_write_real_ext(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!SecureRefuses(ctx, Arg_Str(a[0]))) {
        Write(ctx, RootName(ctx), Arg_Str(a[0]), Arg_Str(a[1]), RealValue(Arg_Real(a[2])));
    }
}
void F_registry_read_string_ext(CallContext& ctx, int, const RValue* a, RValue& r) {
    ReadString(ctx, RootName(ctx), Arg_Str(a[0]), Arg_Str(a[1]), r);
}
void F_registry_read_real_ext(CallContext& ctx, int, const RValue* a, RValue& r) {
    ReadReal(ctx, RootName(ctx), Arg_Str(a[0]), Arg_Str(a[1]), r);
}
void F_registry_exists_ext(CallContext& ctx, int, const RValue* a, RValue& r) {
    Exists(ctx, RootName(ctx), Arg_Str(a[0]), Arg_Str(a[1]), r);
}

void F_registry_set_root(CallContext& ctx, int, const RValue* a, RValue&) {
    // 1, 2 and 3 pick the other roots; any other value, e.g. 0 or 7, goes back to
    // HKEY_CURRENT_USER.
    switch (Arg_Int(a[0])) {
        case 1:
            Host_Of(ctx.game).files.registryRoot = RegistryRoot::LocalMachine;
            break;
        case 2:
            Host_Of(ctx.game).files.registryRoot = RegistryRoot::ClassesRoot;
            break;
        case 3:
            Host_Of(ctx.game).files.registryRoot = RegistryRoot::Users;
            break;
        default:
            Host_Of(ctx.game).files.registryRoot = RegistryRoot::CurrentUser;
            break;
    }
}

// Same layout as the other tables: script name, handler, and the number of arguments the handler
// reads.
constexpr FunctionDef kIniRegistryFunctions[] = {
    {"registry_write_string", F_registry_write_string, 2},
    {"registry_write_real", F_registry_write_real, 2},
    {"registry_read_string", F_registry_read_string, 1},
    {"registry_read_real", F_registry_read_real, 1},
    {"registry_exists", F_registry_exists, 1},
    {"registry_write_string_ext", F_registry_write_string_ext, 3},
    {"registry_write_real_ext", F_registry_write_real_ext, 3},
    {"registry_read_string_ext", F_registry_read_string_ext, 2},
    {"registry_read_real_ext", F_registry_read_real_ext, 2},
    {"registry_exists_ext", F_registry_exists_ext, 2},
    {"registry_set_root", F_registry_set_root, 1},
    {"ini_open", F_ini_open, 1},
    {"ini_close", F_ini_close, 0},
    {"ini_read_string", F_ini_read_string, 3},
    {"ini_read_real", F_ini_read_real, 3},
    {"ini_write_string", F_ini_write_string, 3},
    {"ini_write_real", F_ini_write_real, 3},
    {"ini_key_exists", F_ini_key_exists, 2},
    {"ini_section_exists", F_ini_section_exists, 1},
    {"ini_key_delete", F_ini_key_delete, 2},
    {"ini_section_delete", F_ini_section_delete, 1},
};

}  // namespace

void Functions_RegisterIniRegistry(FunctionRegistry& registry) {
    registry.AddTable(kIniRegistryFunctions);
}

}  // namespace brindle

/*
 * Turns the extension packages in the game data into functions that scripts can call.
 * Extension_Load reads every package and unpacks its native and other files into a folder under
 * the game's temporary folder. Extension_Prepare then defines the packages' constants, gives each
 * function id a slot and a name, and binds each slot to a native library entry or to compiled
 * package code. Extension_RunInit and Extension_RunFinal call each file's init or final function
 * through ExtensionState::Call, and all of these share one ExtensionState kept on the script
 * runtime; secure mode loads no natives and refuses calls and named hooks.
 */
#include "extensions/extensions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "game/game.h"
#include "platform/trace.h"
#include "script/constant_eval.h"
#include "script/constants.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "world/instance.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

void ShowBox(Game& game, std::string_view message) {
    // Without a message-box callback the text goes to standard error.
    if (game.onMessageBox) {
        game.onMessageBox(message);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

// Writes the bytes without following a link at the last step; the folders above were checked.
bool WriteFileNoFollow(const std::string& path, const std::vector<uint8_t>& bytes) {
    // O_NOFOLLOW makes open fail when the last component is a symbolic link; an existing file is
    // truncated, and a new one gets mode 0644 before the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A failed or empty write stops the loop, and the short count then makes the result false.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // An error on close counts as a failure too.
    return ::close(fd) == 0 && done == bytes.size();
}

void Refuse(const CExtensionPackage& pkg, const std::string& what) {
    Trace_Write("Extension package " + pkg.s_name + ": " + what);
}

// One file of a package into its folder; names that would leave the folder are refused.
void UnpackFile(const CExtensionPackage& pkg, const std::string& folder, const CExtensionFile& f) {
    const std::string rel = Extension_SafeRelativeName(f.s_filename);
    // An empty result means the name was refused.
    if (rel.empty()) {
        Refuse(pkg, "the file name \"" + f.s_filename + "\" leaves the package's folder; the file is not unpacked");
        return;
    }
    const fs::path target = fs::path(folder) / rel;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The parent folder is made first and must then lie inside the package folder; otherwise
    // nothing is written.
    if (ec || !Native_PathInside(target.parent_path().string(), folder)) {
        Refuse(pkg, "the file " + rel + " cannot be unpacked inside the package's folder");
        return;
    }
    // A failed write is traced but does not stop the package's other files.
    if (!WriteFileNoFollow(target.string(), f.s_data)) Refuse(pkg, "the file " + rel + " could not be written");
}

std::string UnpackPackage(Game& game, const CExtensionPackage& pkg) {
    const std::string& temp = game.tempDir.Path();
    // Without a temporary folder the package is not unpacked, and its folder entry stays empty.
    if (temp.empty()) return {};
    const std::string rel = Extension_SafeRelativeName(pkg.s_folder);
    if (rel.empty()) {
        Refuse(pkg, "the folder name \"" + pkg.s_folder + "\" leaves the temporary folder; nothing is unpacked");
        return {};
    }
    const std::string folder = (fs::path(temp) / rel).string();
    std::error_code ec;
    // create_directories also succeeds when the folder exists already.
    fs::create_directories(folder, ec);
    if (ec || !Native_PathInside(folder, temp)) {
        Refuse(pkg, "its folder cannot be made in the temporary folder");
        return {};
    }
    for (const CExtensionFile& f : pkg.s_includes)
        if (f.s_kind == kExtFileNative || f.s_kind == kExtFileOther) UnpackFile(pkg, folder, f);
    return folder;
}

bool DefineConstants(Game& game, const ExtensionState& st) {
    ConstantHooks hooks;
    // The hooks let a constant's value be evaluated as an expression and let it show message
    // boxes; the first constant that Constant_Define rejects ends the whole definition.
    hooks.evaluate = [&game](std::string_view text, RValue& out) { return Constant_Evaluate(game, text, out); };
    hooks.messageBox = [&game](std::string_view message) { ShowBox(game, message); };
    for (const CExtensionPackage& pkg : st.packages)
        for (const CExtensionFile& f : pkg.s_includes)
            for (const CExtensionConstant& c : f.s_constants)
                if (!Constant_Define(game.constants, c.s_name, c.s_value, hooks)) return false;
    return true;
}

void DefineNative(Game& game, ExtensionState& st, size_t pkg, const CExtensionFile& f, const CExtensionFunction& fn,
                  ExtensionSlot& slot) {
    // Nothing is loaded in secure mode; the calls are refused.
    if (game.secureMode) return;
    std::array<int32_t, 17> types{};
    // All 17 argument slots are filled, with 0 for any type that is not a string.
    for (size_t i = 0; i < types.size(); ++i) types[i] = fn.s_argtype[i] == kExtArgString ? kExternalArgString : 0;
    const std::string rel = Extension_SafeRelativeName(f.s_filename);
    if (rel.empty()) {
        Refuse(st.packages[pkg], "the library name \"" + f.s_filename + "\" leaves the package's folder");
        return;
    }
    const std::string& folder = st.folders[pkg];
    // Calling convention 0 for cdecl and 1 for anything else; the package's folder is passed along
    // with the library name.
    slot.native = st.natives.Define(rel, fn.s_extname, fn.s_kind == kExtCallCdecl ? 0 : 1,
                                    fn.s_returntype == kExtArgString, types, fn.s_argcount, &folder);
}

bool CompileCode(Game& game, const CExtensionPackage& pkg, CExtensionFunction& fn, ExtensionSlot& slot) {
    // The CCode is made from the function's source, which is then emptied; since Extension_Prepare
    // skips functions with empty source, the same function is never compiled twice.
    auto code = std::make_shared<CCode>(fn.s_script, false);
    fn.s_script.clear();
    fn.s_script.shrink_to_fit();
    if (!code->Compile(game)) {
        // "\r" separates the heading from the compiler's message, and errflag is cleared so the
        // failure does not carry into later script runs.
        std::string msg = "COMPILATION ERROR in extension package " + pkg.s_name + "\r" + game.script.errmsg;
        game.script.errflag = false;
        Error_Show(game, msg, true);
        return false;
    }
    slot.code = std::move(code);
    slot.isCode = true;
    return true;
}

bool RunHook(Game& game, ExtensionState& st, bool init) {
    for (const CExtensionPackage& pkg : st.packages) {
        for (const CExtensionFile& f : pkg.s_includes) {
            const std::string& name = init ? f.s_init : f.s_final;
            if (name.empty()) continue;
            // Secure mode fails only when a package actually names a hook.
            if (game.secureMode) {
                Error_Show(game, kMsgSecureExtensions, true);
                return false;
            }
            // The function is looked up by name only within the same file.
            const CExtensionFunction* fn = f.FunctionFindName(name);
            if (!fn) {
                Error_Show(game,
                           std::string(init ? "Could not locate initialization function "
                                            : "Could not locate finalization function ") +
                               name,
                           true);
                return false;
            }
            // A throwaway instance serves as both self and other.
            CInstance temp;
            temp.Create(&game, 0, 0, 0, 0);
            std::array<RValue, 16> args;
            RValue result;
            // Cleared first, so that the message shown on failure belongs to this call.
            game.script.errflag = false;
            game.script.errmsg.clear();
            // The hook gets no arguments; the first hook that fails ends the whole run of hooks.
            if (!st.Call(game, fn->s_id, &temp, &temp, 0, args.data(), result)) {
                std::string msg = game.script.errmsg;
                game.script.errflag = false;
                Error_Show(game, msg, true);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string Extension_SafeRelativeName(const std::string& name) {
    std::string s = name;
    // Backslashes become slashes first, so "lib\\x.so" is checked as "lib/x.so"; empty names,
    // absolute paths, NULs and colons are refused.
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.empty() || s[0] == '/' || s.find('\0') != std::string::npos || s.find(':') != std::string::npos) return {};
    // Normalising removes "." and resolves inner "..": "a/./b" becomes "a/b" and "a/../b" becomes
    // "b", while "../b" keeps its ".." and is refused below.
    const fs::path p = fs::path(s).lexically_normal();
    for (const fs::path& part : p)
        if (part == "..") return {};
    std::string out = p.string();
    // A name that normalises to a folder, such as "a/b/.." giving "a/", is refused.
    if (out.empty() || out == "." || out.back() == '/') return {};
    return out;
}

std::string Native_UserDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute; otherwise HOME is used, or the current folder
    // when HOME is unset or empty.
    if (xdg && *xdg == '/') return std::string(xdg) + "/brindle/native";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/brindle/native";
}

ExtensionState& Extensions_Of(Game& game) {
    // A missing state, or one of another type, is replaced by a new ExtensionState.
    auto st = std::dynamic_pointer_cast<ExtensionState>(game.script.extensions);
    if (!st) {
        st = std::make_shared<ExtensionState>();
        st->natives.search.userDir = Native_UserDir();
        game.script.extensions = st;
    }
    // The temporary folder is copied in again on every call, so the native search uses the current
    // one.
    st->natives.search.tempDir = game.tempDir.Path();
    return *st;
}

void Extensions_SetNativeOptions(Game& game, NativeOptions options) {
    NativeSearch& s = Extensions_Of(game).natives.search;
    s.gameDir = std::move(options.gameDir);
    // An empty userDir falls back to the default folder.
    s.userDir = options.userDir.empty() ? Native_UserDir() : std::move(options.userDir);
    s.allowGameCode = std::move(options.allowGameCode);
}

int32_t ExtensionState::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? -1 : it->second;
}

int32_t ExtensionState::ArgCount(int32_t id) const {
    auto it = slots.find(id);
    // Unknown ids give -100.
    return it == slots.end() ? -100 : it->second.argcount;
}

std::string ExtensionState::Name(int32_t id) const {
    auto it = slots.find(id);
    return it == slots.end() ? std::string() : it->second.name;
}

bool ExtensionState::Call(Game& game, int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                          RValue& result) {
    auto it = slots.find(id);
    // An unknown id fails without setting an error message.
    if (it == slots.end()) return false;
    ScriptRuntime& rt = game.script;
    if (game.secureMode) {
        rt.errmsg = std::string(kMsgSecureExtensions);
        return false;
    }
    ExtensionSlot& slot = it->second;
    if (!slot.isCode) {
        std::string error;
        // Native errors are stored in errmsg and traced, but the call still reports success.
        natives.Call(slot.native, argc, args, result, error);
        if (!error.empty()) {
            rt.errmsg = error;
            Trace_Write("External call of " + slot.name + ": " + error);
        }
        return true;
    }
    if (!slot.code) return false;
    const std::shared_ptr<CCode> code = slot.code;  // the function may not outlive its own run
    // Makes the arguments and the function's name available to the code for the length of the
    // call.
    const ScriptArgsScope call(rt, args, argc, &slot.name);
    // Code that returns nothing leaves a result of 0.
    result.setReal(0.0);
    const bool ok = Code_ExecuteQuiet(game, self, other, *code, result);
    // The extension function's name is put before the script's own message.
    if (!ok) rt.errmsg = "In extension function " + slot.name + ":\r" + rt.errmsg;
    return ok;
}

bool Extension_Load(Game& game) {
    ExtensionState& st = Extensions_Of(game);
    // Loading again starts from no packages.
    st.packages.clear();
    st.folders.clear();
    for (const CStream& bytes : game.data.extensionPackages) {
        // Each package is read from its own copy of the stream.
        CStream s(bytes.Bytes());
        CExtensionPackage pkg;
        bool ok = false;
        try {
            ok = ExtensionPackage_Read(s, pkg);
        } catch (const StreamError&) {
        }
        if (!ok) {
            ShowBox(game, "Error in loading extension packages.");
            return false;
        }
        // Folders and packages stay in step by index, with an empty folder for a package that was
        // not unpacked; DefineNative relies on this.
        st.folders.push_back(UnpackPackage(game, pkg));
        st.packages.push_back(std::move(pkg));
    }
    st.natives.search.packageDirs.clear();
    // Only unpacked folders become search folders.
    for (const std::string& f : st.folders)
        if (!f.empty()) st.natives.search.packageDirs.push_back(f);
    return true;
}

// The ids and names first, so that package code can call any package function.
void ExtensionState::Index() {
    for (const CExtensionPackage& pkg : packages) {
        for (const CExtensionFile& f : pkg.s_includes) {
            for (const CExtensionFunction& fn : f.s_functions) {
                // Ids outside the index space cannot be called; they are left out.
                if (fn.s_id < 0 || fn.s_id > INT32_MAX - kExtensionIndexBase) continue;
                // The first function with a given id sets its slot's name and argument count, and
                // later ones share that slot; byName_ likewise keeps the first id given for a
                // name.
                auto [slot, fresh] = slots.try_emplace(fn.s_id);
                if (fresh) {
                    slot->second.name = fn.s_name;
                    slot->second.argcount = fn.s_argcount;
                }
                byName_.emplace(fn.s_name, fn.s_id);
            }
        }
    }
}

bool Extension_Prepare(Game& game) {
    ExtensionState& st = Extensions_Of(game);
    // Without packages there is nothing to prepare, which counts as success.
    if (st.packages.empty()) return true;
    if (!DefineConstants(game, st)) return false;
    st.Index();
    // Constants and the function index come first, then the script runtime, then binding, so that
    // compiled package code can refer to all of them.
    Script_Init(game);
    // Package code may call the game's scripts: their names must be known.
    if (game.script.scripts.empty()) Script_LoadAll(game);
    for (size_t p = 0; p < st.packages.size(); ++p) {
        CExtensionPackage& pkg = st.packages[p];
        for (CExtensionFile& f : pkg.s_includes) {
            for (CExtensionFunction& fn : f.s_functions) {
                auto it = st.slots.find(fn.s_id);
                // Functions that Index left out stay uncallable.
                if (it == st.slots.end()) continue;
                if (f.s_kind == kExtFileNative) {
                    DefineNative(game, st, p, f, fn, it->second);
                } else if (f.s_kind == kExtFileCode && !fn.s_script.empty()) {
                    // The first compile error stops Prepare, leaving the later functions unbound.
                    if (!CompileCode(game, pkg, fn, it->second)) return false;
                }
            }
        }
    }
    return true;
}

bool Extension_RunInit(Game& game) {
    return RunHook(game, Extensions_Of(game), true);
}

bool Extension_RunFinal(Game& game) {
    return RunHook(game, Extensions_Of(game), false);
}

}  // namespace brindle

// Files and folders, the file search, file-name dissection, disks, other programs, the command
// line and the environment.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game/game.h"
#include "host/files.h"
#include "host/host.h"
#include "platform/signals.h"
#include "platform/confined.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

// Attribute bits as scripts combine them in masks; file_attributes and file_find_first test
// entries against them.
constexpr int kReadOnly = 1, kHidden = 2, kSysFile = 4, kDirectory = 16, kArchive = 32;

bool Secure(CallContext& ctx) {
    return ctx.game.secureMode;
}

void Fail(CallContext& ctx, std::string_view message) {
    Error_ShowAction(ctx, message, false);
}

// --- files and folders ---------------------------------------------------------------------

void F_file_exists(CallContext&, int, const RValue* a, RValue& r) {
    // Gives 1 or 0 as a real; a folder counts as absent.
    r.setReal(Files_Exists(Arg_Str(a[0])) ? 1 : 0);
}

void F_directory_exists(CallContext&, int, const RValue* a, RValue& r) {
    struct stat st {};
    // stat follows links, so a link to a folder also counts.
    bool dir = ::stat(Files_PlatformName(Arg_Str(a[0])).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    r.setReal(dir ? 1 : 0);
}

void F_file_delete(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string& name = Arg_Str(a[0]);
    // In secure mode only plain names in the current folder pass.
    if (Secure(ctx) && !Files_SecureNameOk(name)) return Fail(ctx, "In Secure mode you cannot delete file " + name);
    struct stat st {};
    const std::string path = Files_PlatformName(name);
    // lstat makes a link itself be removed rather than its target; folders are never deleted here.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
}

void F_file_rename(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string &from = Arg_Str(a[0]), &to = Arg_Str(a[1]);
    if (Secure(ctx) && (!Files_SecureNameOk(from) || !Files_SecureNameOk(to))) {
        return Fail(ctx, "In Secure mode you cannot rename file " + from + " into " + to);
    }
    // Renaming onto an existing name fails rather than replacing it.
    const std::string src = Files_PlatformName(from), dst = Files_PlatformName(to);
    // link followed by unlink moves the file without replacing an existing target, because link
    // fails with EEXIST when the target exists.
    if (::link(src.c_str(), dst.c_str()) == 0) {
        ::unlink(src.c_str());
    } else if (errno != EEXIST && ::access(dst.c_str(), F_OK) != 0) {
        std::rename(src.c_str(), dst.c_str());  // where hard links are impossible (folders, some file systems)
    }
}

// Secure mode's copy: the new file is written beneath the current folder, never through a link
// out of it. False only when such a link refused the copy; other failures stay silent.
bool CopyBeneath(const std::string& from, const std::string& to) {
    // O_NONBLOCK keeps the open of a FIFO from waiting; a source that is not a regular file is
    // skipped without a report.
    const int in = ::open(Files_PlatformName(from).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0) ::close(in);
        return true;
    }
    struct stat dst {};
    if (::fstatat(AT_FDCWD, Files_PlatformName(to).c_str(), &dst, 0) == 0 && dst.st_dev == st.st_dev &&
        dst.st_ino == st.st_ino) {
        ::close(in);
        return true;  // a copy onto itself would empty the file
    }
    // Opened through the secure path, which refuses a link leading out of the current folder.
    const int out = Files_Open(true, to, O_WRONLY | O_CREAT | O_TRUNC);
    // errno is read right after the open, before other calls can change it.
    const bool refused = out < 0 && platform::LinkRefused(errno);
    char buf[65536];
    ssize_t n = 0;
    // The data is copied in 64 KiB chunks; a short write ends the copy silently.
    while (out >= 0 && (n = ::read(in, buf, sizeof buf)) > 0) {
        if (::write(out, buf, static_cast<size_t>(n)) != n) break;
    }
    ::close(in);
    if (out >= 0) ::close(out);
    return !refused;
}

void F_file_copy(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string &from = Arg_Str(a[0]), &to = Arg_Str(a[1]);
    if (Secure(ctx) && (!Files_SecureNameOk(from) || !Files_SecureNameOk(to))) {
        return Fail(ctx, "In Secure mode you cannot copy file " + from + " to " + to);
    }
    if (!Secure(ctx)) {
        std::error_code ec;
        // Outside secure mode the target is overwritten, and errors are ignored through ec.
        fs::copy_file(Files_PlatformName(from), Files_PlatformName(to), fs::copy_options::overwrite_existing, ec);
    } else if (!CopyBeneath(from, to)) {
        Fail(ctx, "In Secure mode you cannot copy file " + from + " to " + to);
    }
}

void F_directory_create(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string& name = Arg_Str(a[0]);
    if (Secure(ctx) && !Files_SecureNameOk(name)) {
        return Fail(ctx, "In Secure mode you cannot create directory " + name);
    }
    std::error_code ec;
    // Parent folders are made as needed; errors are ignored.
    fs::create_directories(Files_PlatformName(name), ec);
}

// The attribute bits of an entry: hidden for names starting with ".", read-only when its owner
// may not write it, archive for plain files.
int Attributes(const std::string& path, const std::string& leaf) {
    struct stat st {};
    // -1 when the entry cannot be stat'd; stat follows links, so a link reports its target.
    if (::stat(path.c_str(), &st) != 0) return -1;
    int bits = 0;
    if (S_ISDIR(st.st_mode)) bits |= kDirectory;
    if (S_ISREG(st.st_mode)) bits |= kArchive;
    // Devices, FIFOs, sockets and the like count as system files.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) bits |= kSysFile;
    if (!leaf.empty() && leaf[0] == '.' && leaf != "." && leaf != "..") bits |= kHidden;
    // Only the owner's write bit is looked at.
    if ((st.st_mode & S_IWUSR) == 0) bits |= kReadOnly;
    return bits;
}

void F_file_attributes(CallContext&, int, const RValue* a, RValue& r) {
    const std::string path = Files_PlatformName(Arg_Str(a[0]));
    int bits = Attributes(path, fs::path(path).filename().string());
    // The result is 1 when any asked bit is set, 0 when none is, and -1 when the entry is missing.
    // For example, mask 16 on a folder gives 1.
    r.setReal(bits < 0 ? -1 : ((bits & Arg_Byte(a[1])) ? 1 : 0));
}

// --- the file search -----------------------------------------------------------------------

std::string NextFound(FileSearch& s) {
    // Once the names run out, the search is reset, so every later call also returns "".
    if (!s.active || s.next >= s.names.size()) {
        s = {};
        return "";
    }
    return s.names[s.next++];
}

void F_file_find_first(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setString("");
    FileSearch& s = Host_Of(ctx.game).files.search;
    // Any earlier search is dropped before the new one starts.
    s = {};
    const std::string mask = Files_PlatformName(Arg_Str(a[0]));
    const int attr = Arg_Byte(a[1]);
    const size_t slash = mask.rfind('/');
    // "a/b*.txt" searches folder "a" for "b*.txt"; "/x" searches "/"; a mask without a slash
    // searches ".".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : mask.substr(0, slash));
    std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    if (pattern == "*.*") pattern = "*";  // every name, with or without a dot
    std::error_code ec;
    // Uses error codes: a folder that cannot be read simply yields no entries.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        // Names match without regard to case.
        if (::fnmatch(pattern.c_str(), leaf.c_str(), FNM_CASEFOLD) != 0) continue;
        int bits = Attributes(it->path().string(), leaf);
        if (bits < 0) continue;
        // Hidden, system and folder entries only when the mask of attributes asks for them.
        if ((bits & (kHidden | kSysFile | kDirectory) & ~attr) != 0) continue;
        s.names.push_back(leaf);
    }
    // The names are sorted by byte value, so their order does not depend on the directory.
    std::sort(s.names.begin(), s.names.end());
    // The search is active only when it found something; the first name is returned straight away.
    s.active = !s.names.empty();
    r.setString(NextFound(s));
}

void F_file_find_next(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setString(NextFound(Host_Of(ctx.game).files.search));
}

void F_file_find_close(CallContext& ctx, int, const RValue*, RValue&) {
    Host_Of(ctx.game).files.search = {};
}

// --- file names ----------------------------------------------------------------------------

// The separators of file names: "\" and the drive colon, and on this system "/" as well.
bool IsSep(char c) {
    return c == '\\' || c == '/' || c == ':';
}

size_t LastSep(const std::string& s) {
    // Searches backwards for the last separator of any of the three kinds.
    for (size_t i = s.size(); i-- > 0;) {
        if (IsSep(s[i])) return i;
    }
    return std::string::npos;
}

size_t ExtStart(const std::string& s) {
    size_t dot = s.rfind('.');
    size_t sep = LastSep(s);
    // A dot before the last separator is not an extension: "dir.v2\file" has none, while
    // "x.tar.gz" gives ".gz".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
    return dot;
}

void F_filename_name(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    size_t sep = LastSep(s);
    r.setString(sep == std::string::npos ? s : s.substr(sep + 1));
}

void F_filename_path(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    size_t sep = LastSep(s);
    // The path keeps its trailing separator; a bare name gives "".
    r.setString(sep == std::string::npos ? "" : s.substr(0, sep + 1));
}

void F_filename_dir(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    size_t sep = LastSep(s);
    if (sep == std::string::npos) return r.setString("");
    // A drive colon stays, and so does a separator right after another ("C:\").
    bool keep = s[sep] == ':' || (sep > 0 && IsSep(s[sep - 1]));
    r.setString(s.substr(0, keep ? sep + 1 : sep));
}

void F_filename_drive(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    // A drive letter gives its first two characters, "C:". A name starting with two backslashes,
    // such as "\\server\share\dir", gives "\\server\share".
    if (s.size() >= 2 && s[1] == ':') return r.setString(s.substr(0, 2));
    if (s.starts_with("\\\\")) {
        size_t share = s.find('\\', 2);
        // Without a backslash after the share name, the whole string is returned.
        size_t end = share == std::string::npos ? std::string::npos : s.find('\\', share + 1);
        return r.setString(s.substr(0, end));
    }
    r.setString("");
}

void F_filename_ext(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    size_t dot = ExtStart(s);
    // The extension includes its dot.
    r.setString(dot == std::string::npos ? "" : s.substr(dot));
}

void F_filename_change_ext(CallContext&, int, const RValue* a, RValue& r) {
    const std::string& s = Arg_Str(a[0]);
    size_t dot = ExtStart(s);
    // The old extension and its dot are replaced: "a.txt" with ".ini" gives "a.ini"; a name
    // without an extension just gets the new text appended.
    r.setString((dot == std::string::npos ? s : s.substr(0, dot)) + Arg_Str(a[1]));
}

// --- disks ---------------------------------------------------------------------------------

// Every drive letter names the file system of the current folder: this system has no drives.
void DiskQuery(int argc, const RValue* a, RValue& r, bool free) {
    (void)argc;
    (void)a;
    struct statvfs sv {};
    // Gives -1 when the file system cannot be queried.
    if (::statvfs(".", &sv) != 0) return r.setReal(-1);
    double unit = static_cast<double>(sv.f_frsize);
    // f_bavail counts the blocks an unprivileged user may still use; multiplying by f_frsize gives
    // bytes.
    r.setReal(unit * static_cast<double>(free ? sv.f_bavail : sv.f_blocks));
}

void F_disk_free(CallContext&, int argc, const RValue* a, RValue& r) {
    DiskQuery(argc, a, r, true);
}
void F_disk_size(CallContext&, int argc, const RValue* a, RValue& r) {
    DiskQuery(argc, a, r, false);
}

// --- programs, command line, environment ---------------------------------------------------

void Remember(CallContext& ctx, pid_t pid) {
    // Ended children are collected before the new pid is added.
    Files_KeepChild(Host_Of(ctx.game).files, pid);
}

void F_execute_program(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string& prog = Arg_Str(a[0]);
    // Secure mode refuses every program.
    if (Secure(ctx)) return Fail(ctx, "In Secure mode you cannot execute program " + prog);
    pid_t pid = Files_Spawn(Files_PlatformName(prog), Files_SplitParameters(Arg_Str(a[1])));
    if (pid < 0) return Fail(ctx, "Cannot execute " + prog);
    // When the program is not waited for, its pid is kept so it can be collected later.
    if (!Arg_Flag(a[2])) return Remember(ctx, pid);
    // The game window stays alive while the program runs; no step of the game runs meanwhile.
    int status = 0;
    // An end signal stops the wait (the program runs on); the game then ends as usual.
    while (::waitpid(pid, &status, WNOHANG) == 0 && !platform::Signals_EndPending()) {
        // The hook, when one is set, keeps the window serving its messages while the wait polls
        // every 50 ms; the program's exit status is not used.
        if (ctx.game.world.hooks.pump_messages) ctx.game.world.hooks.pump_messages(ctx.game);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void F_execute_shell(CallContext& ctx, int, const RValue* a, RValue&) {
    const std::string& prog = Arg_Str(a[0]);
    if (Secure(ctx)) return Fail(ctx, "In Secure mode you cannot execute program " + prog);
    // execute_shell never waits; the child is only kept for collection.
    pid_t pid = Files_Shell(prog, Arg_Str(a[1]));
    if (pid < 0) return Fail(ctx, "Cannot execute " + prog);
    Remember(ctx, pid);
}

std::vector<std::string> CommandLine(CallContext& ctx) {
    // A command line set on the host takes the place of the process's own.
    if (!Host_Of(ctx.game).files.commandLine.empty()) return Host_Of(ctx.game).files.commandLine;
    std::vector<std::string> out;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) out.push_back(arg);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        if (out.empty()) out.emplace_back();
        // The first entry becomes the resolved path of the running executable.
        out[0] = exe.string();
    }
    return out;
}

void F_parameter_count(CallContext& ctx, int, const RValue*, RValue& r) {
    std::vector<std::string> cl = CommandLine(ctx);
    // The program path is not counted; an empty command line gives 0.
    r.setReal(cl.empty() ? 0 : static_cast<double>(cl.size() - 1));
}

void F_parameter_string(CallContext& ctx, int, const RValue* a, RValue& r) {
    std::vector<std::string> cl = CommandLine(ctx);
    int64_t n = Arg_Int(a[0]);
    // Index 0 is the program path; an index out of range gives "".
    r.setString(n >= 0 && n < static_cast<int64_t>(cl.size()) ? cl[static_cast<size_t>(n)] : "");
}

void F_environment_get_variable(CallContext&, int, const RValue* a, RValue& r) {
    const char* v = std::getenv(Arg_Str(a[0]).c_str());
    // An unset variable gives "".
    r.setString(v ? v : "");
}

// Each entry gives the name scripts call, its handler and an argument count.
constexpr FunctionDef kFileSystemFunctions[] = {
    {"file_exists", F_file_exists, 1},
    {"file_delete", F_file_delete, 1},
    {"file_rename", F_file_rename, 2},
    {"file_copy", F_file_copy, 2},
    {"directory_exists", F_directory_exists, 1},
    {"directory_create", F_directory_create, 1},
    {"file_find_first", F_file_find_first, 2},
    {"file_find_next", F_file_find_next, 0},
    {"file_find_close", F_file_find_close, 0},
    {"file_attributes", F_file_attributes, 2},
    {"filename_name", F_filename_name, 1},
    {"filename_path", F_filename_path, 1},
    {"filename_dir", F_filename_dir, 1},
    {"filename_drive", F_filename_drive, 1},
    {"filename_ext", F_filename_ext, 1},
    {"filename_change_ext", F_filename_change_ext, 2},
    {"disk_free", F_disk_free, -1},
    {"disk_size", F_disk_size, -1},
    {"execute_program", F_execute_program, 3},
    {"execute_shell", F_execute_shell, 2},
    {"parameter_count", F_parameter_count, 0},
    {"parameter_string", F_parameter_string, 1},
    {"environment_get_variable", F_environment_get_variable, 1},
};

}  // namespace

void Functions_RegisterFileSystem(FunctionRegistry& registry) {
    registry.AddTable(kFileSystemFunctions);
}

}  // namespace brindle

// Files and programs as the file-system functions reach them: whether a file exists, and other
// programs started from the game.
#include "host/files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/confined.h"

extern char** environ;

namespace brindle {

FileState::~FileState() {
    for (BinFile& b : bin) {
        if (b.fd >= 0) ::close(b.fd);
    }
    for (TextFile& t : text) {
        if (t.file) std::fclose(t.file);
    }
}

std::string Files_PlatformName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool Files_SecureNameOk(std::string_view name) {
    return name.find_first_of("\\/") == std::string_view::npos;
}

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

int Files_Open(bool secure, std::string_view name, int flags) {
    const std::string path = Files_PlatformName(name);
    // Opening never waits: a FIFO blocks an open until its other end comes, perhaps never. So a
    // FIFO without a writer opens for reading and reads as an empty file, and one without a
    // reader fails to open for writing.
    const int wanted = flags | O_NONBLOCK;
    const int fd =
        secure ? platform::OpenBeneath(".", path, wanted) : ::open(path.c_str(), wanted | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Reads and writes then wait as usual, so that what a FIFO's writer sends is read.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Files_Exists(std::string_view name) {
    struct stat st {};
    return ::stat(Files_PlatformName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string> Files_SplitParameters(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(std::move(cur));
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(std::move(cur));
    return out;
}

int Files_Spawn(const std::string& prog, const std::vector<std::string>& params) {
    std::vector<std::string> argv_s{prog};
    argv_s.insert(argv_s.end(), params.begin(), params.end());
    std::vector<char*> argv;
    for (std::string& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int Files_Shell(const std::string& name, const std::string& params) {
    const std::string path = Files_PlatformName(name);
    const bool program =
        IsExecutableFile(path) || (path.find('/') == std::string::npos && !std::filesystem::exists(path));
    return program ? Files_Spawn(path, Files_SplitParameters(params)) : Files_Spawn("xdg-open", {path});
}

void Files_KeepChild(FileState& files, int pid) {
    std::vector<int>& kids = files.children;
    std::erase_if(kids, [](int k) { return ::waitpid(k, nullptr, WNOHANG) != 0; });
    kids.push_back(pid);
}

}  // namespace brindle

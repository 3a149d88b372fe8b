#pragma once
// The game's files: 32 binary files, 32 numbered text files plus the one legacy text file, the
// single file search, the one INI file held in memory and the registry root. Lives as long as the
// process; rooms and restarts leave it alone.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ini.h"

namespace brindle {

struct BinFile {
    int fd = -1;
};

struct TextFile {
    int status = 0;  // 0 closed, 1 open for reading, 2 open for writing
    std::FILE* file = nullptr;
};

struct FileSearch {
    bool active = false;
    std::vector<std::string> names;  // qualifying entries, in order
    size_t next = 0;
};

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot, Users };

struct FileState {
    FileState() = default;
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;
    ~FileState();

    std::array<BinFile, 33> bin;     // entries 1 .. 32
    std::array<TextFile, 33> text;   // entry 0: the legacy file; 1 .. 32 numbered
    FileSearch search;
    std::optional<CIniFile> ini;
    std::string iniName;  // the name given to ini_open (the INI itself keeps the full path)
    RegistryRoot registryRoot = RegistryRoot::CurrentUser;
    // The folder of the registry store; empty: the user's (see Registry_DefaultDir).
    std::string registryDir;
    // The program path and its parameters; empty: the process's own command line.
    std::vector<std::string> commandLine;
    // A registry store that cannot be written is named once.
    bool registryWarned = false;
    // Programs started without waiting, collected once they have ended.
    std::vector<int> children;
};

// A game's file name as a path on this system: a backslash separates folders like a slash.
std::string Files_PlatformName(std::string_view name);
// The name test of secure mode: only plain names in the current folder pass.
bool Files_SecureNameOk(std::string_view name);
// Opens a game's file with open(2)'s flags. In secure mode the file is opened beneath the current
// folder and a link leading out of it is refused: -1 with errno set (platform::LinkRefused).
// Opening never waits: a FIFO without a writer opens for reading (and reads as empty), one
// without a reader fails to open for writing.
int Files_Open(bool secure, std::string_view name, int flags);
// A file (not a folder) of that name.
bool Files_Exists(std::string_view name);

// Other programs, found on the PATH as the system does and never run through a shell. Blanks
// separate parameters; double quotes group text and are removed.
std::vector<std::string> Files_SplitParameters(std::string_view line);
// Starts prog with the parameters: the child's process id, or -1.
int Files_Spawn(const std::string& prog, const std::vector<std::string>& params);
// execute_shell: "opens" a program or document. A program (a file that can run, or a bare name
// for the PATH) starts with the parameters; anything else goes to the desktop's opener. The
// child's process id, or -1.
int Files_Shell(const std::string& name, const std::string& params);
// A program not waited for is collected after it has ended (at the next start of a program), so
// ended children do not pile up.
void Files_KeepChild(FileState& files, int pid);

}  // namespace brindle

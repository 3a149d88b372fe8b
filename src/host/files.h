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

}  // namespace brindle

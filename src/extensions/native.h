#pragma once
// The external function table: functions of native shared libraries bound by name and called
// through libffi with any mix of doubles and UTF-8 string pointers. On x86-64 Linux (and every
// other Linux target) there is one C calling convention: cdecl and stdcall entries call alike.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/value.h"

namespace brindle {

constexpr int32_t kExternalMaxArgs = 16;
constexpr int32_t kExternalArgString = 1;  // argtype / resulttype: 1 string, anything else real

struct RExternal {
    std::string dll_name;
    void* dll_handle = nullptr;  // null once released by external_free
    std::string function_name;
    void* function_addr = nullptr;
    int32_t calltype = 0;  // 1 stdcall, else cdecl; both the same call on Linux
    int32_t argnumb = 0;   // -1: any count up to 16 (functions of packages declared so)
    std::array<int32_t, 17> argtype{};
    int32_t resulttype = 0;
};

// Where library names are looked for, and which files may be loaded.
struct NativeSearch {
    std::string gameDir;                  // the folder of the game file
    std::vector<std::string> packageDirs;  // the unpacked folders of the packages, in order
    std::string userDir;                  // $XDG_DATA_HOME/brindle/native
    std::string tempDir;                  // files below it came from the game data
    // Whether native code that came with the game data may load (asked once per library file).
    std::function<bool(const std::string& path)> allowGameCode;
};

class NativeTable {
  public:
    NativeTable() = default;
    NativeTable(const NativeTable&) = delete;
    NativeTable& operator=(const NativeTable&) = delete;
    // Every library still loaded is released.
    ~NativeTable();

    NativeSearch search;

    // External_Define: the new entry's id, or -1 (the reason in the trace log). packageDir, when
    // given, is the only package folder searched (a package's own functions).
    int32_t Define(const std::string& dll, const std::string& name, int32_t calltype, bool restypeString,
                   const std::array<int32_t, 17>& argtypes, int32_t argnumb, const std::string* packageDir = nullptr);
    // External_Call: problems are returned in error (empty when the call was made).
    void Call(int32_t id, int32_t argc, const RValue* args, RValue& result, std::string& error);
    // External_Free.
    void Free(const std::string& dll);

    int32_t Count() const { return static_cast<int32_t>(table_.size()); }
    const RExternal& At(int32_t id) const { return table_[static_cast<size_t>(id)]; }

    // The files tried for a library name, in the order they are tried.
    std::vector<std::string> Candidates(const std::string& dll, const std::string* packageDir) const;

  private:
    // shown: the name the trace log gives the library (with the package's folder, for a package).
    void* Load(const std::string& shown, const std::string& dll, const std::string* packageDir);
    void* LoadFile(const std::string& path, std::string& why);

    std::vector<RExternal> table_;
};

// Whether the file starts as a Windows executable image does ("MZ").
bool Native_IsWindowsLibrary(const std::string& path);
// Whether path lies in the folder dir (both resolved through links).
bool Native_PathInside(const std::string& path, const std::string& dir);

}  // namespace brindle

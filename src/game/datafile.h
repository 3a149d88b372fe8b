#pragma once
// Included files: files a game carries inside its game data and writes to disk at start or on
// request, removing them again at the end.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class CStream;
struct Game;

constexpr int32_t kDataFileVersion = 800;

// What exporting and removing need from the rest of the runtime.
struct DataFileEnv {
    bool secure = false;  // secure mode: no folder parts, no export directories
    std::string tempdir;  // the temporary directory (empty when there is none)
    // Non-fatal runtime errors (the secure-mode refusals); may be empty.
    std::function<void(std::string_view)> error;
};

struct CDataFile {
    std::string s_filename;  // may hold a relative path; "\" separates folders like "/"
    std::string s_origname;
    bool s_exists = false;
    int32_t s_size = 0;
    bool s_store = false;
    std::vector<uint8_t> s_data;
    int32_t s_exportaction = 2;  // 0 none, 1 temporary directory, 2 working directory, 3 s_exportdir
    std::string s_exportdir;
    bool s_overwrite = false;
    bool s_freedata = true;
    bool s_removeend = true;
    // Set when Prepare wrote the file: only such files are removed at the end, so that a file
    // the player already had is never deleted.
    bool i_exported = false;

    void Clear() { *this = CDataFile{}; }
    // False for a version other than 800; a truncated record throws StreamError. With take, the
    // contents are handed over from str instead of copied, and str is left empty (str is then a
    // block that holds this record only).
    bool LoadFromStream(CStream& str, bool take = false);
    void SaveToStream(CStream& str) const;
    // With `beneath` given, fname is a name in that folder and a link out of it is refused
    // (secure mode); then `refused` tells such a refusal from other failures.
    bool ExportIt(const std::string& fname, const std::string& beneath = {}, bool* refused = nullptr);
    void Discard();
    bool Prepare(const DataFileEnv& env);
    bool Remove(const DataFileEnv& env);
    // Where Prepare writes the file for the current action; empty when it does not export.
    std::string Target(const DataFileEnv& env) const;
};

// Game-given names use "\" as folder separator; on this platform that is "/".
std::string DataFile_NormalisePath(std::string_view name);

int32_t DataFile_Find(const std::vector<CDataFile>& files, std::string_view name);
// The start-up stage "Extracting included files": never fails.
bool DataFile_PrepareAll(std::vector<CDataFile>& files, const DataFileEnv& env);
void DataFile_RemoveAll(std::vector<CDataFile>& files, const DataFileEnv& env);

// The environment of a running game: its secure mode, its temporary directory, and its runtime
// errors (non-fatal, reported through the game's error reporting).
DataFileEnv DataFile_EnvFor(Game& game);

}  // namespace brindle

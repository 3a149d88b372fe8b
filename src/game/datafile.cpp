/*
 * Handles the files a game carries in its data: reading and writing their records, writing them to
 * disk, and deleting them at the end. LoadFromStream and SaveToStream mirror each other field for
 * field, and the stored bytes are present only when both the exists and store flags are set. At
 * start-up DataFile_PrepareAll calls Prepare on each file. Prepare applies the secure-mode checks,
 * picks a destination through Target and writes it through ExportIt. At the end DataFile_RemoveAll
 * calls Remove, which deletes only what Prepare wrote, as tracked by i_exported. DataFile_EnvFor
 * builds the environment both stages share from a running Game.
 */
#include "game/datafile.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "platform/confined.h"
#include "script/errors.h"
#include "script/functions.h"
#include "stream/stream.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

// A backslash or a slash anywhere counts, so "sub\a.txt" and "sub/a.txt" both have a folder part.
bool HasFolderPart(std::string_view name) {
    return name.find_first_of("\\/") != std::string_view::npos;
}

// Exactly one slash separates the parts: dir "out\" and name "a.txt" give "out/a.txt", because the
// backslash becomes "/" before the trailing-slash check.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return DataFile_NormalisePath(name);
    std::string d = DataFile_NormalisePath(dir);
    if (d.back() != '/') d.push_back('/');
    return d + DataFile_NormalisePath(name);
}

// With no error callback in the environment, the message is dropped.
void Report(const DataFileEnv& env, std::string_view message) {
    if (env.error) env.error(message);
}

}  // namespace

// Only separators change; ".." and repeated slashes stay as they are.
std::string DataFile_NormalisePath(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool CDataFile::LoadFromStream(CStream& str, bool take) {
    // Clearing first means a version mismatch leaves a default record rather than the previous
    // one's fields.
    Clear();
    if (str.ReadInteger() != kDataFileVersion) return false;
    s_filename = str.ReadString();
    s_origname = str.ReadString();
    s_exists = str.ReadBoolean();
    s_size = str.ReadInteger();
    s_store = str.ReadBoolean();
    size_t dataAt = 0, dataSize = 0;
    const bool hasData = s_exists && s_store;
    if (hasData) {
        // The length is checked against the bytes left before anything is allocated. The bytes are
        // skipped here and taken only after the trailing fields are read.
        const int32_t n = str.ReadInteger();
        if (n < 0 || static_cast<size_t>(n) > str.Remaining()) throw StreamError("Stream read error");
        dataAt = str.Position();
        dataSize = static_cast<size_t>(n);
        str.SetPosition(dataAt + dataSize);
    }
    s_exportaction = str.ReadInteger();
    s_exportdir = str.ReadString();
    s_overwrite = str.ReadBoolean();
    s_freedata = str.ReadBoolean();
    s_removeend = str.ReadBoolean();
    if (hasData && take) {
        // This must come after every field is read, because handing the contents over leaves str
        // empty.
        s_data = str.TakeBytes(dataAt, dataSize);
    } else if (hasData) {
        // Copies the range by offset from the underlying buffer; str's position stays after the
        // record.
        const auto from = str.Data().begin() + static_cast<ptrdiff_t>(dataAt);
        s_data.assign(from, from + static_cast<ptrdiff_t>(dataSize));
    }
    return true;
}

void CDataFile::SaveToStream(CStream& str) const {
    str.WriteInteger(kDataFileVersion);
    str.WriteString(s_filename);
    str.WriteString(s_origname);
    str.WriteBoolean(s_exists);
    str.WriteInteger(s_size);
    str.WriteBoolean(s_store);
    // The bytes go out under the same condition LoadFromStream tests, so the two stay in step.
    if (s_exists && s_store) str.WriteStream(CStream(s_data));
    str.WriteInteger(s_exportaction);
    str.WriteString(s_exportdir);
    str.WriteBoolean(s_overwrite);
    str.WriteBoolean(s_freedata);
    str.WriteBoolean(s_removeend);
}

bool CDataFile::ExportIt(const std::string& fname, const std::string& beneath, bool* refused) {
    // A discarded file has nothing to write.
    if (!s_exists) return false;
    std::string path = DataFile_NormalisePath(fname);
    if (!beneath.empty()) {
        // Without overwrite, an existing name (a link too, even a dangling one) is left alone.
        const int flags = O_WRONLY | O_CREAT | (s_overwrite ? O_TRUNC : O_EXCL);
        const int fd = platform::OpenBeneath(beneath, path, flags);
        if (fd < 0) {
            // errno is read straight after the failed open, before any other call can change it.
            if (refused) *refused = platform::LinkRefused(errno);
            return false;
        }
        return platform::WriteAllAndClose(fd, s_data);
    }
    std::error_code ec;
    // If the existence check itself fails, the file is treated as absent and opening is attempted.
    if (fs::exists(path, ec) && !s_overwrite) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(s_data.data()), static_cast<std::streamsize>(s_data.size()));
    // The stream state after the write gives the result; the file closes when out goes out of
    // scope.
    return static_cast<bool>(out);
}

// Clearing s_exists makes a later Prepare return false and SaveToStream write no bytes;
// shrink_to_fit releases the memory.
void CDataFile::Discard() {
    if (!s_exists) return;
    s_exists = false;
    s_data.clear();
    s_data.shrink_to_fit();
}

std::string CDataFile::Target(const DataFileEnv& env) const {
    // Example: action 1 with tempdir "/tmp/g" and name "d\x.dat" gives "/tmp/g/d/x.dat". Action 1
    // with no tempdir gives an empty target, so nothing is exported.
    switch (s_exportaction) {
        case 1:
            return env.tempdir.empty() ? std::string() : Join(env.tempdir, s_filename);
        case 2:
            return DataFile_NormalisePath(s_filename);
        case 3:
            return Join(s_exportdir, s_filename);
        default:
            return {};
    }
}

bool CDataFile::Prepare(const DataFileEnv& env) {
    if (!s_exists) return false;
    // Action 0 returns before the free-data step, so the bytes stay in memory.
    if (s_exportaction == 0) return true;
    if (env.secure && HasFolderPart(s_filename)) {
        Report(env, "In secure mode you cannot export a data file to " + s_filename);
        return false;
    }
    bool result = false;
    if (s_exportaction == 3 && env.secure) {
        Report(env, "In secure mode you cannot export a data file to an indicated directory.");
        return false;
    }
    if (s_exportaction == 3) {
        std::error_code ec;
        // Errors are ignored here; a missing directory shows up as a failed export.
        fs::create_directories(DataFile_NormalisePath(s_exportdir), ec);
    }
    std::string target = Target(env);
    if (!target.empty()) {
        bool refused = false;
        // Secure mode writes the file beneath its folder, refusing links that lead out of it.
        const std::string beneath = !env.secure ? std::string() : s_exportaction == 1 ? env.tempdir : ".";
        // Secure mode passes the bare s_filename, already checked to have no folder part, relative
        // to beneath rather than the joined target.
        result = beneath.empty() ? ExportIt(target) : ExportIt(s_filename, beneath, &refused);
        if (refused) Report(env, "In secure mode you cannot export a data file to " + s_filename);
        // Once set, the flag stays true, so a later failed Prepare does not stop Remove from
        // deleting the earlier write.
        i_exported = i_exported || result;
    }
    // The data is freed even when the export failed or there was no target.
    if (s_freedata) Discard();
    return result;
}

// The same checks as Prepare come first, so Target recomputes the very path that was written. The
// result is true when the rules call for no removal, and false when removal is refused or nothing
// was exported.
bool CDataFile::Remove(const DataFileEnv& env) {
    if (!s_removeend) return true;
    if (env.secure && HasFolderPart(s_filename)) return false;
    if (s_exportaction == 0) return true;
    if (s_exportaction == 3 && env.secure) return false;
    std::string target = Target(env);
    if (target.empty() || !i_exported) return false;
    std::error_code ec;
    bool removed = fs::remove(target, ec);
    // The flag is cleared only when a file was actually deleted.
    if (removed) i_exported = false;
    return removed;
}

// Returns the first exact, case-sensitive match, without normalising the name.
int32_t DataFile_Find(const std::vector<CDataFile>& files, std::string_view name) {
    for (size_t i = 0; i < files.size(); i++)
        if (files[i].s_filename == name) return static_cast<int32_t>(i);
    return -1;
}

bool DataFile_PrepareAll(std::vector<CDataFile>& files, const DataFileEnv& env) {
    // Each result is ignored; failures surface only through env.error.
    for (CDataFile& f : files) f.Prepare(env);
    return true;
}

void DataFile_RemoveAll(std::vector<CDataFile>& files, const DataFileEnv& env) {
    for (CDataFile& f : files) f.Remove(env);
}

DataFileEnv DataFile_EnvFor(Game& game) {
    DataFileEnv env;
    env.secure = game.secureMode;
    env.tempdir = game.tempDir.Path();
    // The lambda holds game by reference, so the environment must not outlive the game.
    env.error = [&game](std::string_view message) {
        CallContext ctx{game};
        Error_Show(ctx, message, false);
    };
    return env;
}

}  // namespace brindle

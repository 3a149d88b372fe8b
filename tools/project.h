#pragma once
// Text projects: `brindle build` turns a project folder into game data, `brindle dump` the reverse.
// The folder layout is documented in docs/project-format.md.
//
// ADDING A RESOURCE KIND
// ----------------------
// The framework handles everything common to the resource lists (sections 2 and 4-12): the
// kind's folder (Project_KindFolder: "sprites", "scripts", ...), its "index.toml" with the order,
// the names, the holes and the file stem of every resource, and the raw fallback. A kind only
// says how ONE resource's record turns into files and back:
//
//   1. Write tools/kinds/NAME.cpp with a class derived from ResourceCodec:
//        - Build(files) returns the record bytes (everything after the exists flag and name)
//          from the files files.Path(".ext") of that resource; throw BuildError with a clear
//          message for bad input.
//        - Dump(files, record) writes those files from the record and returns true; return false
//          when the record is not understood (the framework then keeps it as "STEM.bin").
//      and a function `void Kinds_RegisterNAME()` that calls
//        Project_RegisterCodec(ResourceKind::kXxx, std::make_unique<YourCodec>());
//   2. Add one line calling it to Kinds_RegisterAll in tools/kinds/registry.cpp.
//   3. Document the files in docs/project-format.md and add a round-trip case to
//      tests/unit/tools/project_test.cpp.
//
// A resource whose "STEM.bin" exists is always built from that raw record, so a project dumped
// before a kind existed keeps building unchanged. Kinds without a codec are raw only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container.h"
#include "game/gamedata.h"

namespace brindle {
class TBitmap32;
}

namespace brindle::tools {

// The files of one resource inside its kind's folder.
struct ResourceFiles {
    std::filesystem::path dir;  // the kind's folder
    std::string stem;           // file stem of this resource (safe, unique in the folder)
    std::string name;           // resource name (empty for triggers)
    int32_t index = 0;
    const class ProjectNames* names = nullptr;  // every resource's name, to resolve references
    // Dumping: the resource's file carries its index ("index" at its top), which places it in
    // the folder's list without an index.toml. Building, the framework has read it already.
    bool numbered = false;
    std::filesystem::path Path(std::string_view ext) const { return dir / (stem + std::string(ext)); }
};

class ResourceCodec {
  public:
    virtual ~ResourceCodec() = default;
    virtual CStream Build(const ResourceFiles& files) const = 0;
    virtual bool Dump(const ResourceFiles& files, CStream& record) const = 0;
};

void Project_RegisterCodec(ResourceKind kind, std::unique_ptr<ResourceCodec> codec);
// The kind's codec, or null when records of that kind are kept raw.
const ResourceCodec* Project_Codec(ResourceKind kind);
std::string_view Project_KindFolder(ResourceKind kind);
// The extension of the file that makes a resource of the kind (".json", ".bscript", ...).
std::string_view Project_MainExtension(ResourceKind kind);

// What reading a project found wrong: each problem names its file, as "file:line:column: message"
// where the place is known ("objects/obj_ball/step.bscript:3:7: ..."), paths relative to the
// project folder.
struct ProjectProblems {
    std::vector<std::string> errors;    // the project cannot be built as it is
    std::vector<std::string> warnings;  // it builds, but may not work as the author meant
};
struct LoadOptions {
    // Code that does not compile and function actions naming no function (or giving it the wrong
    // number of arguments) are errors; false makes them warnings, for a game meant to show how
    // the runtime reports them.
    bool checkCode = true;
    // Where the project's files are read from; null: the file system.
    const class ProjectFiles* files = nullptr;
};
// Reads and checks a project folder, finding every problem at once; the contents are complete
// only when problems.errors is empty. Throws BuildError only when dir is no project folder or
// holds links that lead out of it.
GameFileContents Project_Load(const std::filesystem::path& dir, ProjectProblems& problems,
                              const LoadOptions& options = {});
// The same, throwing BuildError with every error (one a line) when there is any.
GameFileContents Project_Load(const std::filesystem::path& dir, std::vector<std::string>* warnings = nullptr);
struct DumpOptions {
    bool force = false;  // write into a folder that is not empty, replacing the files a dump writes
};
// Writes a project folder (created when missing) from the contents of a game. A folder that
// already holds anything is refused unless options.force; files are never written through links.
// Returns the files in the folder that the dump did not write (only possible with force).
std::vector<std::string> Project_Save(const GameFileContents& contents, const std::filesystem::path& dir,
                                      const DumpOptions& options = {});

// Small file helpers for kinds. Project_ReadPng refuses a file that is no PNG, and names the
// size of a picture too large to load.
TBitmap32 Project_ReadPng(const std::filesystem::path& path);
std::string Project_ReadText(const std::filesystem::path& path);
// A file of code: UTF-8 text, else a BuildError naming the line and column of the first bad byte.
std::string Project_ReadCode(const std::filesystem::path& path);
void Project_WriteText(const std::filesystem::path& path, std::string_view text);

}  // namespace brindle::tools

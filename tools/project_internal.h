#pragma once
// Pieces of the project reader and writer shared between its files.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamedata.h"

namespace brindle::tools {
class ProjectNames;
}

namespace brindle::tools {

// room_order as written: indices, or room names resolved once the rooms are known.
struct RoomOrderEntry {
    int32_t index = -1;
    std::string name;
};
// Which of game.toml's id counters the project gives; the others follow the rooms' ids.
struct GivenCounters {
    bool lastInstanceId = false;
    bool lastTileId = false;
    std::vector<RoomOrderEntry> roomOrder;
};
GivenCounters Project_LoadGame(const std::filesystem::path& dir, GameFileContents& c);
void Project_SaveGame(const GameFileContents& c, const std::filesystem::path& dir, const ProjectNames& names);
std::string Upper(std::string s);
// Extension packages (tools/kinds/extensions.cpp).
void Extensions_Load(const std::filesystem::path& root, std::vector<CStream>& out);
void Extensions_Save(const std::filesystem::path& root, const std::vector<CStream>& packages);

// The file stem of every resource by kind and index ("" for the holes), to name files in messages.
struct KindFiles {
    std::array<std::vector<std::string>, kResourceKindCount> stems;
    // "objects/obj_ball.json", or the kind and index when the resource has no file of its own.
    std::string Where(ResourceKind kind, size_t index, std::string_view ext) const;
};
// Gives every room instance and tile without an id a fresh one from its counter, and refuses an id
// used twice and an instance id that would read as an object index. The counters end at or above
// every id the rooms use, so that ids made while the game runs never repeat one of them; a counter
// the project gives below them is raised, with a warning.
void Project_AssignIds(GameFileContents& c, GivenCounters given, const KindFiles& files,
                       std::vector<std::string>* warnings);
// Adds a warning for each function action whose function does not exist (the game then shows
// a message when it loads and the action calls nothing) or takes another number of arguments.
void Project_CheckActions(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
                          std::vector<std::string>& problems);
// Adds a problem for each reference to a resource that does not exist (a sprite, a parent, the
// object of an instance or a collision event, ...) and for parents that form a cycle.
void Project_CheckReferences(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
                             std::vector<std::string>& problems);

// The resources of one kind's folder, from its index.toml or, without one, from its files.
struct KindList {
    struct Item {
        int32_t index = 0;
        std::string name;
        std::string stem;
        bool sharedName = false;  // a dumped game's name that another resource uses too
    };
    int32_t count = 0;
    std::vector<Item> items;
};
KindList Project_ListKind(const std::filesystem::path& root, ResourceKind kind,
                          std::vector<std::string>& errors);
// Letters, digits, "_", "-" and "." (not first): a file name that stays in its folder.
bool Project_PlainStem(std::string_view s);
// The message with the project folder taken off the paths it names.
std::string Project_Relative(const std::filesystem::path& root, std::string message);
// Adds a failure's message to errors, one problem a line, its paths relative to root and the TOML
// parser's reports each made one line.
void Project_AddProblems(const std::filesystem::path& root, const std::string& what,
                         std::vector<std::string>& errors);

class ProjectNames;
// Compiles every piece of code of the game as the game would when it loads, without running
// anything, and adds each failure as "file:line:column: message".
void Project_CheckCode(const GameFileContents& c, const KindFiles& files, const ProjectNames& names,
                       const std::filesystem::path& root, std::vector<std::string>& problems);

// Registers every resource kind that has a codec (tools/kinds/registry.cpp).
void Kinds_RegisterAll();

}  // namespace brindle::tools

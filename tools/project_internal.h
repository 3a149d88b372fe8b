#pragma once
// Pieces of the project reader and writer shared between its files.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>
#include <string>

#include "game/gamedata.h"

namespace brindle::tools {

// Which of game.toml's id counters the project gives; the others follow the rooms' ids.
struct GivenCounters {
    bool lastInstanceId = false;
    bool lastTileId = false;
};
GivenCounters Project_LoadGame(const std::filesystem::path& dir, GameFileContents& c);
void Project_SaveGame(const GameFileContents& c, const std::filesystem::path& dir);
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
void Project_CheckActions(const GameFileContents& c, const KindFiles& files, std::vector<std::string>& warnings);

// Registers every resource kind that has a codec (tools/kinds/registry.cpp).
void Kinds_RegisterAll();

}  // namespace brindle::tools

#pragma once
// Pieces of the project reader and writer shared between its files.
#include <filesystem>
#include <string>

#include "game/gamedata.h"

namespace brindle::tools {

// Which of game.toml's id counters the project gives; the others follow the rooms' ids.
struct GivenCounters {
    bool lastInstanceId = false;
    bool lastTileId = false;
};
GivenCounters Project_LoadGame(const std::filesystem::path& dir, GameFileContents& c);
// Counters the project does not give start above every instance and tile id its rooms use, so
// that ids made while the game runs never repeat one of them.
void Project_RaiseCounters(GameFileContents& c, GivenCounters given);
void Project_SaveGame(const GameFileContents& c, const std::filesystem::path& dir);
std::string Upper(std::string s);

// Registers every resource kind that has a codec (tools/kinds/registry.cpp).
void Kinds_RegisterAll();

}  // namespace brindle::tools

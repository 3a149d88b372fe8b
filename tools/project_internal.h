#pragma once
// Pieces of the project reader and writer shared between its files.
#include <filesystem>
#include <string>

#include "runner/gamedata.h"

namespace brindle::tools {

void Project_LoadGame(const std::filesystem::path& dir, GameFileContents& c);
void Project_SaveGame(const GameFileContents& c, const std::filesystem::path& dir);
std::string Upper(std::string s);

// Registers every resource kind that has a codec (tools/kinds/registry.cpp).
void Kinds_RegisterAll();

}  // namespace brindle::tools

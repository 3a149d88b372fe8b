#pragma once
// Saving and loading the running game: the saved-game file over the live world of a Game.
#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

struct Game;

void Game_Save(Game& game, const std::string& fname);
void Game_Load(Game& game, const std::string& fname);
// The same in memory: the bytes of a save file of the current state, and a load from such bytes
// (name is the file name its messages use). For tests and the fuzzer.
std::vector<uint8_t> Game_SaveToBytes(Game& game);
bool Game_LoadFromBytes(Game& game, std::vector<uint8_t> bytes, const std::string& name);
// The F5 and F6 keys: save and load at once with "_save" + game id + ".sav".
void Game_SaveKey(Game& game);
void Game_LoadKey(Game& game);

}  // namespace brindle

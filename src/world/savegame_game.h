#pragma once
// Saving and loading the running game: the saved-game file over the live world of a Game.
#include <string>

namespace brindle {

struct Game;

void Game_Save(Game& game, const std::string& fname);
void Game_Load(Game& game, const std::string& fname);
// The F5 and F6 keys: save and load at once with "_save" + game id + ".sav".
void Game_SaveKey(Game& game);
void Game_LoadKey(Game& game);

}  // namespace brindle

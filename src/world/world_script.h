#pragma once
// What `brindle run` plugs into start-up for the world: resource names for the compiler, room
// and instance creation code, clearing the globals at game start, and the run itself with the
// command's options (frames, seed, scripted input).

namespace brindle {

struct Game;
struct RunOptions;

// Lets the compiler find resource names (before any code compiles).
void World_AttachNames(Game& game);
// Creation code and the global clear of game start.
void World_InstallScriptHooks(Game& game);
// Game start, the loop and game end with the command's options; the exit status.
int World_RunGame(Game& game, const RunOptions& options);

}  // namespace brindle

#pragma once
// What `brindle run` plugs into start-up for the world: resource names for the compiler, room
// and instance creation code, and clearing the globals at game start.

namespace brindle {

struct Game;

// Lets the compiler find resource names (before any code compiles).
void World_AttachNames(Game& game);
// Creation code and the global clear of game start.
void World_InstallScriptHooks(Game& game);

}  // namespace brindle

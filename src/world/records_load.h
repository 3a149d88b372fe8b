#pragma once
// Reads the loaded game data's time lines and triggers (objects and rooms: world_load.h). Runs
// before the world's lists are read, which size the trigger event lists from the triggers.
#include <string>

namespace brindle {

struct Game;

// False, with the kind and index of the first bad record in error, when any record fails.
bool Records_ReadResources(Game& game, std::string* error = nullptr);

}  // namespace brindle

#pragma once
// Hands the loaded game data's records to their owners: objects, rooms (with the room order and
// the id counters), time lines and triggers.
#include <string>

namespace brindle {

struct Game;

// False, with the kind and index of the first bad record in error, when any record fails.
bool Records_ReadResources(Game& game, std::string* error = nullptr);

}  // namespace brindle

#pragma once
// Reading the object and room lists out of the loaded game data into the world, with the room
// order and the id counters.
#include <optional>
#include <string>

namespace brindle {

struct Game;

// The failure text when a record is bad (the game must not start), otherwise none.
std::optional<std::string> World_LoadResources(Game& game);

}  // namespace brindle

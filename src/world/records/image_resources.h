#pragma once
// Reading the loaded game data's sprites, backgrounds and paths into the world's lists.
#include <optional>
#include <string>

namespace brindle {

struct Game;

// The failure text naming the first bad record, otherwise none.
std::optional<std::string> World_LoadImages(Game& game);

}  // namespace brindle

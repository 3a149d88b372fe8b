/*
 * Loads sprites, then backgrounds, then paths from the game data into the world's lists, stopping
 * at the first list whose load returns an error text.
 */
#include "world/records/image_resources.h"

#include "game/game.h"

namespace brindle {

const SpriteShape* World_SpriteShape(const Game& game, int32_t sprite) {
    return game.world.sprites.Shape(sprite);
}

std::optional<std::string> World_LoadImages(Game& game) {
    if (auto err = game.world.sprites.LoadAll(game.data.List(ResourceKind::kSprite))) return err;
    if (auto err = game.world.backgrounds.LoadAll(game.data.List(ResourceKind::kBackground))) return err;
    return game.world.paths.LoadAll(game.data.List(ResourceKind::kPath));
}

}  // namespace brindle

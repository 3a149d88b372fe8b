/*
 * Creates the game's data-structure store on first request and returns that same store afterwards.
 */
#include <memory>

#include "data/ds.h"
#include "game/game.h"

namespace brindle {

DataStructures& DataStructures_Of(Game& game) {
    if (!game.ds) game.ds = std::make_shared<DataStructures>();
    return *game.ds;
}

}  // namespace brindle

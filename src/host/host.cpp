/*
 * Gives each game its host state, made on first request, and reads the game's wall clock as a
 * local date-time value.
 */
#include "host/host.h"

#include <memory>

#include "game/game.h"
#include "host/dates.h"
#include "host/system.h"

namespace brindle {

HostState& Host_Of(Game& game) {
    if (!game.host) game.host = std::make_shared<HostState>();
    return *game.host;
}

double System_Now(Game& game) {
    return Date_FromUnixMicros(World_WallMicros(game));
}

}  // namespace brindle

#include "host/host.h"

#include <memory>

#include "game/game.h"

namespace brindle {

HostState& Host_Of(Game& game) {
    if (!game.host) game.host = std::make_shared<HostState>();
    return *game.host;
}

}  // namespace brindle

/*
 * Builds one running game with an object and two rooms, each holding one instance and the first
 * persistent. It then starts the game, goes to the second room and keeps the save of that state in
 * start.
 */
#pragma once
// The running game the saved-game fuzzer loads into (its seeds are saves of it).
#include <memory>
#include <vector>

#include "game/game.h"
#include "world/run.h"
#include "world/savegame_game.h"

namespace brindle {

class QuietHost : public ErrorHost {
  public:
    bool ShowErrorDialog(std::string_view, std::string_view, bool) override { return true; }
};

struct SaveFixture {
    // Declared before game, so it is built before the game points at it and destroyed after the
    // game.
    QuietHost host;
    Game game;
    std::vector<uint8_t> start;

    SaveFixture() {
        game.script.error_host = &host;
        game.data.gameId = 4242;
        game.world.objects.Set(0, std::make_unique<CObject>(), "obj_a");
        auto a = std::make_unique<CRoomRecord>();
        a->r_persistent = true;
        a->r_instances.push_back({10, 20, 0, 100001, "", 1, 1, 0xFFFFFF, 1, 0});
        auto b = std::make_unique<CRoomRecord>();
        b->r_instances.push_back({30, 40, 0, 100002, "", 1, 1, 0xFFFFFF, 1, 0});
        game.world.rooms.Set(0, std::move(a), "room_a");
        game.world.rooms.Set(1, std::move(b), "room_b");
        game.world.room_order = {0, 1};
        // The highest id of the two placed instances.
        game.world.last_instance_id = 100002;
        Run_GameStart(game);
        Run_GotoRoom(game, 1);
        start = Game_SaveToBytes(game);
    }
};


}  // namespace brindle

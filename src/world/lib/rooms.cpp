// Room and game flow functions: room requests, the room order, ending, restarting, saving and
// loading the game, and sleep.
#include <cmath>

#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/run.h"

namespace brindle {

namespace {

void F_room_goto(CallContext& ctx, int, const RValue* args, RValue&) {
    // The index is not checked here; Run_RoomRequest receives it along with the world's current
    // transition_kind.
    Run_RoomRequest(ctx.game, Arg_Int32(args[0]), ctx.game.world.transition_kind);
}

void F_room_goto_previous(CallContext& ctx, int, const RValue*, RValue&) {
    Game& game = ctx.game;
    // The step follows Room_First and Room_Previous. At the first room this is a fatal error and
    // no request is made.
    if (game.world.room_index == Room_First(game)) {
        Run_Fatal(game, "Moving to previous room before the first room.");
        return;
    }
    Run_RoomRequest(game, Room_Previous(game, game.world.room_index), game.world.transition_kind);
}

void F_room_goto_next(CallContext& ctx, int, const RValue*, RValue&) {
    Game& game = ctx.game;
    // At the last room, as determined by Room_Last, this is a fatal error and no request is made.
    if (game.world.room_index == Room_Last(game)) {
        Run_Fatal(game, "Moving to next room after the last room.");
        return;
    }
    Run_RoomRequest(game, Room_Next(game, game.world.room_index), game.world.transition_kind);
}

void F_room_restart(CallContext& ctx, int, const RValue*, RValue&) {
    // Restarting is simply a request for the current room index.
    Run_RoomRequest(ctx.game, ctx.game.world.room_index, ctx.game.world.transition_kind);
}

void F_room_previous(CallContext& ctx, int, const RValue* args, RValue& result) {
    // Returns -1 for an unknown room or for the first room, which has no previous one.
    result.setReal(-1);
    const int32_t r = Arg_Int32(args[0]);
    if (ctx.game.world.rooms.Exists(r) && r != Room_First(ctx.game))
        result.setReal(Room_Previous(ctx.game, r));
}

void F_room_next(CallContext& ctx, int, const RValue* args, RValue& result) {
    // Returns -1 in the same way for an unknown room or the last room.
    result.setReal(-1);
    const int32_t r = Arg_Int32(args[0]);
    if (ctx.game.world.rooms.Exists(r) && r != Room_Last(ctx.game)) result.setReal(Room_Next(ctx.game, r));
}

void F_game_end(CallContext& ctx, int, const RValue*, RValue&) {
    Run_RequestEnd(ctx.game);
}

void F_game_restart(CallContext& ctx, int, const RValue*, RValue&) {
    Run_RequestRestart(ctx.game);
}

void F_game_load(CallContext& ctx, int, const RValue* args, RValue&) {
    Run_RequestLoad(ctx.game, Arg_Str(args[0]));
}

void F_game_save(CallContext& ctx, int, const RValue* args, RValue&) {
    // Unlike game_load, which goes through Run_RequestLoad, this calls Run_SaveGame.
    Run_SaveGame(ctx.game, Arg_Str(args[0]));
}

void F_sleep(CallContext& ctx, int, const RValue* args, RValue&) {
    // The argument is multiplied by 1000 and rounded before Run_Wait, so 0.25 gives 250.
    Run_Wait(ctx.game, Real_Round(Arg_Real(args[0]) * 1000.0));
}

// These room_ names steer play between rooms, unlike the room template functions registered
// elsewhere.
constexpr FunctionDef kRoomFunctions[] = {
    {"room_goto", F_room_goto, 1},
    {"room_goto_previous", F_room_goto_previous, 0},
    {"room_goto_next", F_room_goto_next, 0},
    {"room_restart", F_room_restart, 0},
    {"room_previous", F_room_previous, 1},
    {"room_next", F_room_next, 1},
    {"game_end", F_game_end, 0},
    {"game_restart", F_game_restart, 0},
    {"game_load", F_game_load, 1},
    {"game_save", F_game_save, 1},
    {"sleep", F_sleep, 1},
};

}  // namespace

void Functions_RegisterRooms(FunctionRegistry& registry) {
    registry.AddTable(kRoomFunctions);
}

}  // namespace brindle

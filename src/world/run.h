#pragma once
// The main loop, one step, request handling, and the room sequences: game start and end,
// entering and leaving rooms, room requests, room-order navigation and views.
#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

struct Game;

void Run_Game(Game& game);
void Run_Loop(Game& game);
void Run_Step(Game& game);
// Acts on Run_NewRoom; returns false when the loop must end.
bool Run_HandleRequest(Game& game);
void Run_Wait(Game& game, int64_t us);
// Debug controls.
void Run_Pause(Game& game);
void Run_Stop(Game& game);
void Run_DebugStep(Game& game);

void Run_GameStart(Game& game);
void Run_GameEnd(Game& game);
void Run_EnterRoom(Game& game, int32_t index, bool gamestart);
void Run_LeaveRoom(Game& game, bool gameend);
void Run_GotoRoom(Game& game, int32_t index);
void Run_RoomRequest(Game& game, int32_t index, int32_t kind);
// game_end, game_restart and game_load ask for it at the end of the step; game_save saves at once
// (through the world's hook).
void Run_RequestEnd(Game& game);
void Run_RequestRestart(Game& game);
void Run_RequestLoad(Game& game, const std::string& fname);
void Run_SaveGame(Game& game, const std::string& fname);

int32_t Room_First(const Game& game);
int32_t Room_Last(const Game& game);
int32_t Room_Previous(const Game& game, int32_t r);
int32_t Room_Next(const Game& game, int32_t r);
// Moves every visible view towards the instance it follows (before drawing the room).
void Run_FollowViews(Game& game);
// Views follow, then the room is drawn (when a renderer is attached).
void Run_DrawRoom(Game& game);

// Reports a fatal error and asks the loop to abort.
void Run_Fatal(Game& game, std::string_view message);

}  // namespace brindle

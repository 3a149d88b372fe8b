#pragma once
// Plugs triggers, time lines and saved games into the world's step.
#include <cstdint>

namespace brindle {

struct Game;

// Sets the world's hooks for the trigger check, the time line step and loading a saved game.
void Records_InstallHooks(Game& game);

// One step of every instance of the room along its time line.
void TimeLine_StepAll(Game& game);
// The triggers of one moment (0 step, 1 begin step, 2 end step); the step event is the world's.
void Trigger_CheckMoment(Game& game, int32_t moment);

}  // namespace brindle

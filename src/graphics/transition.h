#pragma once
// Room transitions: the pictures of the room being left and of the room entered, captured into
// two surfaces, the playing of the frames between them (a built-in kind or a function of the
// game's), and the table of kinds the game defines with transition_define.
//
// The old picture is the old room drawn once more when it is left (its draw events run again);
// the new one is the first drawing of the new room. Both have the old room's region size: when
// the new room's region differs, its picture is scaled to that size, and the frames are shown
// scaled to the new region.
#include <cstdint>
#include <map>
#include <string>

namespace brindle {

struct Game;

// A kind the game bound to a function: its index in the function index space and its name.
struct TransitionDefinition {
    int32_t function = -1;
    std::string name;
};

struct TransitionState {
    int32_t kind = 0;  // the kind captured for the room change under way; 0 or -1: none
    int32_t oldSurface = -1, newSurface = -1;
    uint64_t oldSerial = 0, newSerial = 0;  // their serials, to know them again
    int32_t w = 0, h = 0;  // size of both pictures
    std::map<int32_t, TransitionDefinition> defined;
    int32_t played = 0;  // transitions played in this run; numbers their captured frames
};

constexpr int32_t kTransitionMaxDefinedKind = 999999;

TransitionState& Transition_Of(Game& game);

// 1 to 21, or a kind the game defined.
bool Transition_Exists(Game& game, int64_t kind);
// transition_define: true when a script, extension or built-in function of that name exists;
// then a kind from 1 to 999999 is bound to it.
bool Transition_Define(Game& game, int64_t kind, const std::string& name);

// Leaving a room with transition_kind set: the old room's picture and the surface for the new one.
// When a surface cannot be made, the room changes without a transition.
void Transition_Capture(Game& game, int32_t kind);
// After the first drawing of the new room: the frames from fraction 0 to 1, one per step of
// transition_steps plus one. The player (or a signal) ending the game stops them.
void Transition_Run(Game& game);

// Plugs capture and playing into the room changes of the world.
void Transition_InstallHooks(Game& game);

}  // namespace brindle

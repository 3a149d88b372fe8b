#pragma once
// Moving an instance by place tests: the shared pieces of the motion functions and planners.
#include <cstdint>

namespace brindle {

struct Game;
struct CInstance;

// No solid instance (free) or no instance at all (empty) meets inst placed at (x, y).
bool Motion_Free(Game& game, CInstance& inst, double x, double y);
bool Motion_Empty(Game& game, CInstance& inst, double x, double y);
// Moves step by step in dir: to contact (while the next place passes) or out of a collision
// (while the current place fails); at most round(maxdist) steps, 1000 when maxdist <= 0.
void Motion_Contact(Game& game, CInstance& inst, double dir, double maxdist, bool all, bool contact);
void Motion_Bounce(Game& game, CInstance& inst, bool advanced, bool all);
// move_random: a random place free of solid instances inside the room (snapped to the grid of a
// snap above 0), at most 100 tries; nothing outside a room.
void Motion_Random(Game& game, CInstance& inst, int32_t hsnap, int32_t vsnap);
// move_snap: the position rounded to the grid (an axis with a snap of 0 or less stays).
void Motion_Snap(CInstance& inst, double hsnap, double vsnap);
// move_towards_point: moving at speed towards (x, y).
void Motion_TowardsPoint(CInstance& inst, double x, double y, double speed);

}  // namespace brindle

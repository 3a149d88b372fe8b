#pragma once
// Instance services on the current room: creating, destroying, changing and copying instances,
// finding them by object or id, and deactivation. The obj argument follows the owner codes:
// -3 all, an id from 100000, otherwise an object index with its descendants; marked instances
// never count.
#include <cstdint>
#include <functional>

namespace brindle {

struct Game;
struct CInstance;

// Null (after a non-fatal error) when the object does not exist.
CInstance* Instance_Create(Game& game, double x, double y, int32_t objind);
void Instance_Destroy(Game& game, CInstance* inst);
// position_destroy: every instance of the room whose mask holds (x, y).
void Instance_DestroyAt(Game& game, double x, double y);
// Returns the new instance that took inst's place, or null when the object does not exist.
CInstance* Instance_Change(Game& game, CInstance* inst, int32_t objind, bool perf);
CInstance* Instance_Copy(Game& game, CInstance* inst, bool performevent);

// The unmarked active instance with that id, or null.
CInstance* Instance_FindId(const Game& game, int32_t id);
// Calls fn for every candidate that obj selects, in list order, marked ones included; stop by
// returning false. -1 and -2 are not special here.
void Instance_ForEach(const Game& game, int32_t obj, const std::function<bool(CInstance*)>& fn);
int32_t Instance_Number(const Game& game, int32_t obj);
CInstance* Instance_FindNth(const Game& game, int32_t obj, int32_t n);
CInstance* Instance_Nearest(const Game& game, int32_t obj, double x, double y);
CInstance* Instance_Furthest(const Game& game, int32_t obj, double x, double y);

// Whether the instance has a sprite or mask sprite that exists (it then has a real box).
bool Instance_HasShape(const CInstance& inst);
// Region test of the (de)activation functions.
bool Instance_InRegion(const CInstance& inst, double left, double top, double width, double height);
// Moves instances between the active and deactivated lists after their flags changed.
void Instance_UpdateActive(Game& game);

}  // namespace brindle

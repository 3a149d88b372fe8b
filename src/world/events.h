#pragma once
// Performing events: find an object's event through its parents and run its action list with
// the event context set, and the per-object iteration the step phases use.
#include <cstdint>

namespace brindle {

struct Game;
struct CInstance;
struct CEvent;

// The event of objind (or its nearest ancestor that has it); owner receives that object.
CEvent* Event_Find(const Game& game, int32_t objind, int32_t etype, int32_t enumb, int32_t* owner);
// Nothing happens while a room or game change is pending.
void Event_Perform(Game& game, CInstance* self, CInstance* other, int32_t objind, int32_t etype,
                   int32_t enumb);
void Event_PerformSelf(Game& game, CInstance* self, CInstance* other, int32_t etype, int32_t enumb);
// event_inherited: the running event of the running object's parent (nothing without one).
void Event_Inherited(Game& game, CInstance* self, CInstance* other);
// Every unmarked instance of the current room, with itself as other.
void Event_PerformAll(Game& game, int32_t etype, int32_t enumb);
// The step phases: for each object of the per-event list (ascending) and each unmarked instance
// of exactly that object, with itself as other. Counts are taken when each loop starts.
void Event_PerformObjects(Game& game, int32_t etype, int32_t enumb);
// Rebuilds the per-event object lists (game start, and after object changes).
void ObjectLists_Build(Game& game);

}  // namespace brindle

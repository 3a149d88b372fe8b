/*
 * Runs object events. An event is looked up through the object's parents, and the event context
 * (object, type, number) is set to the ancestor that owns it while the run hook executes, then
 * restored afterwards. Event_PerformAll and Event_PerformObjects walk the room, and the performing
 * functions do nothing while Run_NewRoom has a pending request.
 */
#include "world/events.h"

#include <chrono>

#include "game/game.h"

namespace brindle {

// Nanoseconds on the steady clock. Only the difference of two readings means anything; it is used
// to time events for the profile sink.
int64_t Profile_NowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

CEvent* Event_Find(const Game& game, int32_t objind, int32_t etype, int32_t enumb, int32_t* owner) {
    return game.world.objects.GetEventRecursive(objind, etype, enumb, owner);
}

void Event_Perform(Game& game, CInstance* self, CInstance* other, int32_t objind, int32_t etype,
                   int32_t enumb) {
    if (game.Run_NewRoom.Pending()) return;
    int32_t owner = objind;
    // owner starts as objind and is set to the ancestor whose event was found. It becomes
    // event_object, so Event_Inherited continues from that ancestor's parent rather than from
    // objind's.
    CEvent* event = Event_Find(game, objind, etype, enumb, &owner);
    if (!event) return;
    EventContext& ev = game.world.ev;
    // Saved before the run and restored after it, so an event performed from inside another leaves
    // the outer event's context intact when it returns.
    const int32_t savedObject = ev.event_object, savedType = ev.event_type, savedNumber = ev.event_number;
    ev.event_object = owner;
    ev.event_type = etype;
    ev.event_number = enumb;
    if (game.world.hooks.run_event) {
        if (ProfileSink* profile = game.world.profile) [[unlikely]] {
            const int64_t start = Profile_NowNs();
            game.world.hooks.run_event(game, self, other, *event);
            // The time is credited to self's object when there is an instance, otherwise to
            // objind.
            profile->OnEvent(self ? self->i_objectindex : objind, etype, enumb, Profile_NowNs() - start);
        } else {
            game.world.hooks.run_event(game, self, other, *event);
        }
    }
    ev.event_object = savedObject;
    ev.event_type = savedType;
    ev.event_number = savedNumber;
}

void Event_PerformSelf(Game& game, CInstance* self, CInstance* other, int32_t etype, int32_t enumb) {
    if (!self) return;
    Event_Perform(game, self, other, self->i_objectindex, etype, enumb);
}

void Event_Inherited(Game& game, CInstance* self, CInstance* other) {
    const ObjectList& objects = game.world.objects;
    const EventContext ev = game.world.ev;
    const CObject* obj = objects.Data(ev.event_object);
    // Does nothing when the running object has no existing parent, so calling it from a root
    // object's event simply returns.
    if (!obj || !objects.Exists(obj->o_parent)) return;
    Event_Perform(game, self, other, obj->o_parent, ev.event_type, ev.event_number);
}

void Event_PerformAll(Game& game, int32_t etype, int32_t enumb) {
    if (game.Run_NewRoom.Pending() || !game.world.room) return;
    CRoom* room = game.world.room;
    const int32_t count = room->Number();
    for (int32_t i = 0; i < count; ++i) {
        // The list may shrink under us (deactivation); positions that hold nothing are skipped.
        CInstance* inst = room->Instance(i);
        if (inst && !inst->i_marked) Event_Perform(game, inst, inst, inst->i_objectindex, etype, enumb);
    }
}

void Event_PerformObjects(Game& game, int32_t etype, int32_t enumb) {
    const size_t objCount = game.world.object_lists.Get(etype, enumb).size();
    for (size_t o = 0; o < objCount; ++o) {
        CRoom* room = game.world.room;
        if (!room || game.Run_NewRoom.Pending()) return;
        // Re-read the list each time: an event may rebuild the lists (object_event_add).
        const std::vector<int32_t>& objs = game.world.object_lists.Get(etype, enumb);
        if (o >= objs.size()) return;
        const int32_t objind = objs[o];
        const int32_t count = room->Obj_Number(objind);
        for (int32_t i = 0; i < count; ++i) {
            CInstance* inst = room->Obj_Instance(objind, i);
            if (inst && !inst->i_marked) Event_Perform(game, inst, inst, objind, etype, enumb);
        }
    }
}

void ObjectLists_Build(Game& game) {
    game.world.object_lists.Build(game.world.objects, game.world.trigger_count);
}

}  // namespace brindle

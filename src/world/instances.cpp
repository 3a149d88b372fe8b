/*
 * Carries out instance requests on the current room: creating, destroying, changing and copying,
 * and selecting instances by the owner code obj. Instance_ForEach is the one walk over candidates,
 * and counting, nth lookup and the nearest/furthest search build on it while skipping marked
 * instances. Destroying only marks an instance, so it stays in the room's lists; create and
 * destroy events run through Event_PerformSelf with the instance as self and other.
 */
#include "world/instances.h"

#include <fmt/format.h>

#include "game/game.h"
#include "script/errors.h"
#include "world/collision.h"
#include "world/events.h"

namespace brindle {

namespace {

// Shown as a non-fatal action error with self, possibly null, as both self and other.
void Report(Game& game, CInstance* self, const std::string& message) {
    CallContext ctx{game, self, self};
    Error_ShowAction(ctx, message, false);
}

}  // namespace

bool Instance_HasShape(const CInstance& inst) {
    const auto& hook = inst.i_game ? inst.i_game->world.hooks.sprite_shape : nullptr;
    if (!hook) return false;
    return (inst.i_spriteindex >= 0 && hook(*inst.i_game, inst.i_spriteindex)) ||
           (inst.i_maskindex >= 0 && hook(*inst.i_game, inst.i_maskindex));
}

CInstance* Instance_Create(Game& game, double x, double y, int32_t objind) {
    CRoom* room = game.world.room;
    // The object is checked before the room, so a missing object is reported even without a room,
    // while a missing room alone fails silently.
    if (!game.world.objects.Exists(objind)) {
        Report(game, nullptr, fmt::format("Creating instance for non-existing object: {}", objind));
        return nullptr;
    }
    if (!room) return nullptr;
    CInstance* inst = room->AddInstance(game, x, y, objind);
    // The create event runs before the pointer is returned, so the caller sees the instance after
    // its create code.
    Event_PerformSelf(game, inst, inst, ev_create, 0);
    return inst;
}

void Instance_Destroy(Game& game, CInstance* inst) {
    // The mark doubles as a guard: a second destroy, such as one from inside the destroy event,
    // does nothing.
    if (!inst || inst->i_marked) return;
    Event_PerformSelf(game, inst, inst, ev_destroy, 0);
    inst->i_marked = true;
}

void Instance_DestroyAt(Game& game, double x, double y) {
    for (CInstance* inst : Collision_AllAt(game, x, y)) Instance_Destroy(game, inst);
}

CInstance* Instance_Change(Game& game, CInstance* inst, int32_t objind, bool perf) {
    if (!inst) return nullptr;
    if (!game.world.objects.Exists(objind)) {
        Report(game, inst, fmt::format("Asking to change into non-existing object: {}", objind));
        return nullptr;
    }
    CRoom* room = game.world.room;
    if (!room) return nullptr;
    if (perf) Event_PerformSelf(game, inst, inst, ev_destroy, 0);
    CInstance* fresh = room->AddInstance(game, inst->i_x, inst->i_y, objind);
    // Assign also copies the old id, so the new instance answers to it while the old one is marked
    // and skipped by lookups.
    fresh->Assign(*inst);
    // Back to the new object (Assign copied the old one), so the lists made by AddInstance hold.
    fresh->SetObjectIndex(objind);
    inst->i_marked = true;
    if (perf) Event_PerformSelf(game, fresh, fresh, ev_create, 0);
    return fresh;
}

CInstance* Instance_Copy(Game& game, CInstance* inst, bool performevent) {
    CRoom* room = game.world.room;
    if (!inst || !room) return nullptr;
    CInstance* copy = room->AddInstance(game, inst->i_x, inst->i_y, inst->i_objectindex);
    // Assign would copy the source's id and mark, so the new id is kept and restored and the mark
    // cleared.
    const int32_t id = copy->i_id;
    copy->Assign(*inst);
    copy->i_id = id;
    copy->i_marked = false;
    if (performevent) Event_PerformSelf(game, copy, copy, ev_create, 0);
    return copy;
}

CInstance* Instance_FindId(const Game& game, int32_t id) {
    const CRoom* room = game.world.room;
    if (!room) return nullptr;
    for (const auto& inst : room->r_instance)
        if (inst->i_id == id && !inst->i_marked) return inst.get();
    return nullptr;
}

void Instance_ForEach(const Game& game, int32_t obj, const std::function<bool(CInstance*)>& fn) {
    const CRoom* room = game.world.room;
    if (!room) return;
    if (obj == kAll) {
        const int32_t count = room->Number();
        for (int32_t i = 0; i < count; ++i)
            if (CInstance* inst = room->Instance(i); inst && !fn(inst)) return;
    } else if (obj >= kFirstInstanceId) {
        // Ids go through Instance_FindId, which skips marked instances, and fn's result is
        // ignored; negative codes other than kAll select nothing.
        if (CInstance* inst = Instance_FindId(game, obj)) fn(inst);
    } else if (obj >= 0) {
        const int32_t count = room->Obj_Number_Recursive(obj);
        for (int32_t i = 0; i < count; ++i)
            if (CInstance* inst = room->Obj_Instance_Recursive(obj, i); inst && !fn(inst)) return;
    }
}

int32_t Instance_Number(const Game& game, int32_t obj) {
    int32_t n = 0;
    Instance_ForEach(game, obj, [&n](CInstance* inst) {
        if (!inst->i_marked) ++n;
        return true;
    });
    return n;
}

CInstance* Instance_FindNth(const Game& game, int32_t obj, int32_t n) {
    if (obj >= kFirstInstanceId) return n == 0 ? Instance_FindId(game, obj) : nullptr;
    CInstance* found = nullptr;
    int32_t j = -1;
    Instance_ForEach(game, obj, [&](CInstance* inst) {
        // j counts unmarked instances only: with A, a marked B and C in list order, n 1 gives C.
        if (!inst->i_marked) ++j;
        if (j == n) {
            found = inst;
            return false;
        }
        return true;
    });
    return found;
}

namespace {

CInstance* Extreme(const Game& game, int32_t obj, double x, double y, bool nearest) {
    if (obj >= kFirstInstanceId) return nullptr;
    CInstance* best = nullptr;
    double bestDist = nearest ? 1e10 : -1;
    Instance_ForEach(game, obj, [&](CInstance* inst) {
        if (inst->i_marked) return true;
        const double dx = inst->i_x - x, dy = inst->i_y - y, d = dx * dx + dy * dy;
        // Squared distances order like distances, so no root is taken; the strict comparison keeps
        // the first instance on ties.
        if (nearest ? d < bestDist : d > bestDist) {
            bestDist = d;
            best = inst;
        }
        return true;
    });
    return best;
}

}  // namespace

CInstance* Instance_Nearest(const Game& game, int32_t obj, double x, double y) {
    return Extreme(game, obj, x, y, true);
}

CInstance* Instance_Furthest(const Game& game, int32_t obj, double x, double y) {
    return Extreme(game, obj, x, y, false);
}

bool Instance_InRegion(const CInstance& inst, double left, double top, double width, double height) {
    if (Instance_HasShape(inst)) {
        const BBox& b = inst.i_bbox;
        // Comparisons are inclusive, so a region that only touches the box counts as overlapping.
        return left <= b.Right && left + width >= b.Left && top <= b.Bottom && top + height >= b.Top;
    }
    return left <= inst.i_x && inst.i_x <= left + width && top <= inst.i_y && inst.i_y <= top + height;
}

void Instance_UpdateActive(Game& game) {
    if (game.world.room) game.world.room->UpdateActive(game);
}

}  // namespace brindle

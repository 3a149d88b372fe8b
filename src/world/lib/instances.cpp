// The instance_ family: creating, destroying, changing, finding and (de)activating instances.
#include <fmt/format.h>

#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/instances.h"

namespace brindle {

namespace {

// A null pointer becomes kNoone, so every creating and finding wrapper below reports failure to
// the script through this one value instead of an id.
void ReturnId(RValue& result, const CInstance* inst) {
    result.setReal(inst ? inst->i_id : kNoone);
}
// An instance counts as present only when the pointer is non-null and it is not marked, so a
// marked instance still held in the room lists is treated as gone.
bool Live(const CInstance* inst) {
    return inst && !inst->i_marked;
}

void F_instance_create(CallContext& ctx, int, const RValue* args, RValue& result) {
    // The result is set to kNoone before the call so it holds a defined value first; ReturnId then
    // writes either the new id or kNoone.
    result.setReal(kNoone);
    ReturnId(result, Instance_Create(ctx.game, Arg_Real(args[0]), Arg_Real(args[1]), Arg_Int32(args[2])));
}

void F_instance_copy(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(kNoone);
    // With no calling instance there is nothing to copy, and the result stays kNoone.
    if (!ctx.self) return;
    ReturnId(result, Instance_Copy(ctx.game, ctx.self, Arg_Flag(args[0])));
}

void F_instance_destroy(CallContext& ctx, int, const RValue*, RValue&) {
    Instance_Destroy(ctx.game, ctx.self);
}

void F_instance_change(CallContext& ctx, int, const RValue* args, RValue&) {
    Instance_Change(ctx.game, ctx.self, Arg_Int32(args[0]), Arg_Flag(args[1]));
}

void F_instance_sprite(CallContext& ctx, int, const RValue* args, RValue&) {
    if (!ctx.self) return;
    const int32_t ind = Arg_Int32(args[0]);
    const auto& shape = ctx.game.world.hooks.sprite_shape;
    // The negative check runs first, so a negative index never reaches the hook; a missing hook is
    // treated the same as a sprite that does not exist.
    if (ind >= 0 && shape && shape(ctx.game, ind))
        ctx.self->SetSpriteIndex(ind);
    else
        Error_ShowAction(ctx, fmt::format("Setting instance to non-existing sprite: {}", ind), false);
}

void F_instance_exists(CallContext& ctx, int, const RValue* args, RValue& result) {
    const int32_t obj = Arg_Int32(args[0]);
    // kSelf and kOther name the instances in the context, not object indices, so they are answered
    // from Live directly and never counted.
    if (obj == kSelf || obj == kOther) {
        result.setReal(Live(obj == kSelf ? ctx.self : ctx.other) ? 1 : 0);
        return;
    }
    // Any count above zero becomes 1, so the result is always 1 or 0.
    result.setReal(Instance_Number(ctx.game, obj) > 0 ? 1 : 0);
}

void F_instance_number(CallContext& ctx, int, const RValue* args, RValue& result) {
    const int32_t obj = Arg_Int32(args[0]);
    if (obj == kSelf || obj == kOther) {
        // For self or other the count can only be 0 or 1, found the same way as in
        // F_instance_exists.
        result.setReal(Live(obj == kSelf ? ctx.self : ctx.other) ? 1 : 0);
        return;
    }
    result.setReal(Instance_Number(ctx.game, obj));
}

void F_instance_find(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(kNoone);
    // The script passes the object first and then n, the zero-based position among matching
    // instances, and both are forwarded in that order.
    ReturnId(result, Instance_FindNth(ctx.game, Arg_Int32(args[0]), Arg_Int32(args[1])));
}

void F_instance_nearest(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(kNoone);
    // The script passes x, y and then the object, so args[2] moves to the front for
    // Instance_Nearest; F_instance_furthest reorders in the same way.
    ReturnId(result,
             Instance_Nearest(ctx.game, Arg_Int32(args[2]), Arg_Real(args[0]), Arg_Real(args[1])));
}

void F_instance_furthest(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(kNoone);
    ReturnId(result,
             Instance_Furthest(ctx.game, Arg_Int32(args[2]), Arg_Real(args[0]), Arg_Real(args[1])));
}

// Sets the deactivation flag on every chosen instance of one list, then moves them at once.
template <class Choose>
void SetDeactivated(Game& game, bool fromActive, bool flag, Choose&& choose) {
    // With no room loaded there are no lists to scan, and Instance_UpdateActive is not called.
    CRoom* room = game.world.room;
    if (!room) return;
    // Deactivating scans the active list and activating scans the deactivated list, so an instance
    // already in the target state is never visited.
    auto& list = fromActive ? room->r_instance : room->r_instance_deact;
    for (auto& inst : list)
        if (!inst->i_marked && choose(inst.get())) inst->i_deactivated = flag;
    // This runs once after the loop and does the move for every flag set above.
    Instance_UpdateActive(game);
}

// Whether inst is what obj names, with -1 and -2 meaning the caller and its other instance.
bool Matches(const CallContext& ctx, const CInstance* inst, int32_t obj) {
    if (obj == kSelf) return inst == ctx.self;
    if (obj == kOther) return inst == ctx.other;
    if (obj == kAll) return true;
    // Values at or above kFirstInstanceId are instance ids and match exactly one instance; smaller
    // values are object indices, matched by the object itself or by any object descending from it.
    if (obj >= kFirstInstanceId) return inst->i_id == obj;
    return inst->i_objectindex == obj || ctx.game.world.objects.IsDecendentOf(inst->i_objectindex, obj);
}

void F_instance_deactivate_all(CallContext& ctx, int, const RValue* args, RValue&) {
    const bool notme = Arg_Flag(args[0]);
    // notme excludes only the caller; every other live active instance is deactivated.
    SetDeactivated(ctx.game, true, true, [&](CInstance* i) { return !(notme && i == ctx.self); });
}

void F_instance_deactivate_object(CallContext& ctx, int, const RValue* args, RValue&) {
    const int32_t obj = Arg_Int32(args[0]);
    SetDeactivated(ctx.game, true, true, [&](CInstance* i) { return Matches(ctx, i, obj); });
}

void F_instance_deactivate_region(CallContext& ctx, int, const RValue* args, RValue&) {
    // args[0] to args[3] give the region; inside chooses whether instances in the region or
    // outside it are picked.
    const bool inside = Arg_Flag(args[4]), notme = Arg_Flag(args[5]);
    SetDeactivated(ctx.game, true, true, [&](CInstance* i) {
        if (notme && i == ctx.self) return false;
        // The region arguments are read again for each instance, and the == inside test turns one
        // region check into both the inside and the outside choice.
        return Instance_InRegion(*i, Arg_Real(args[0]), Arg_Real(args[1]), Arg_Real(args[2]),
                                 Arg_Real(args[3])) == inside;
    });
}

void F_instance_activate_all(CallContext& ctx, int, const RValue*, RValue&) {
    // Every deactivated instance is chosen, except those SetDeactivated skips because they are
    // marked.
    SetDeactivated(ctx.game, false, false, [](CInstance*) { return true; });
}

void F_instance_activate_object(CallContext& ctx, int, const RValue* args, RValue&) {
    const int32_t obj = Arg_Int32(args[0]);
    SetDeactivated(ctx.game, false, false, [&](CInstance* i) { return Matches(ctx, i, obj); });
}

void F_instance_activate_region(CallContext& ctx, int, const RValue* args, RValue&) {
    // Unlike deactivate_region this form has no notme argument, so it takes five arguments, not
    // six.
    const bool inside = Arg_Flag(args[4]);
    SetDeactivated(ctx.game, false, false, [&](CInstance* i) {
        return Instance_InRegion(*i, Arg_Real(args[0]), Arg_Real(args[1]), Arg_Real(args[2]),
                                 Arg_Real(args[3])) == inside;
    });
}

// Each entry gives the script name, the handler and the number of arguments it expects.
constexpr FunctionDef kInstanceFunctions[] = {
    {"instance_create", F_instance_create, 3},
    {"instance_copy", F_instance_copy, 1},
    {"instance_destroy", F_instance_destroy, 0},
    {"instance_change", F_instance_change, 2},
    {"instance_sprite", F_instance_sprite, 1},
    {"instance_exists", F_instance_exists, 1},
    {"instance_number", F_instance_number, 1},
    {"instance_find", F_instance_find, 2},
    {"instance_nearest", F_instance_nearest, 3},
    {"instance_furthest", F_instance_furthest, 3},
    {"instance_deactivate_all", F_instance_deactivate_all, 1},
    {"instance_deactivate_object", F_instance_deactivate_object, 1},
    {"instance_deactivate_region", F_instance_deactivate_region, 6},
    {"instance_activate_all", F_instance_activate_all, 0},
    {"instance_activate_object", F_instance_activate_object, 1},
    {"instance_activate_region", F_instance_activate_region, 5},
};

}  // namespace

void Functions_RegisterInstances(FunctionRegistry& registry) {
    registry.AddTable(kInstanceFunctions);
}

}  // namespace brindle

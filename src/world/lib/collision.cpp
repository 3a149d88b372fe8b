// The collision functions: collision_ shapes, instance_position/place, position_ and place_.
#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/collision.h"
#include "world/instances.h"

namespace brindle {

namespace {

// Converts a found instance to its id, or to kNoone when nothing matched.
void ReturnId(RValue& result, const CInstance* inst) {
    result.setReal(inst ? inst->i_id : kNoone);
}

// self (-1) and other (-2) stand for the calling and the other instance.
int32_t Who(const CallContext& ctx, int32_t obj) {
    // Only position_meeting and place_meeting pass the object through Who; instance_position and
    // instance_place use it unchanged.
    return Collision_Who(ctx.self, ctx.other, obj);
}

template <class Test>
void Shape(CallContext& ctx, RValue& result, const RValue& obj, const RValue& notme, Test&& test) {
    result.setReal(kNoone);
    // When notme is set, the caller is excluded from the scan, so it never finds itself.
    const CInstance* skip = Arg_Flag(notme) ? ctx.self : nullptr;
    // The id of the instance Collision_Scan returns replaces the kNoone preset; a null result
    // leaves kNoone.
    ReturnId(result, Collision_Scan(ctx.game, Arg_Int32(obj), skip, test));
}

void F_collision_point(CallContext& ctx, int, const RValue* a, RValue& result) {
    const double x = Arg_Real(a[0]), y = Arg_Real(a[1]);
    const bool prec = Arg_Flag(a[3]);
    Shape(ctx, result, a[2], a[4], [&](CInstance& c) { return Collision_Point(c, x, y, prec); });
}

void F_collision_rectangle(CallContext& ctx, int, const RValue* a, RValue& result) {
    const double x1 = Arg_Real(a[0]), y1 = Arg_Real(a[1]), x2 = Arg_Real(a[2]), y2 = Arg_Real(a[3]);
    const bool prec = Arg_Flag(a[5]);
    Shape(ctx, result, a[4], a[6], [&](CInstance& c) { return Collision_Rectangle(c, x1, y1, x2, y2, prec); });
}

void F_collision_circle(CallContext& ctx, int, const RValue* a, RValue& result) {
    const double xc = Arg_Real(a[0]), yc = Arg_Real(a[1]), r = Arg_Real(a[2]);
    const bool prec = Arg_Flag(a[4]);
    // A circle is tested as the ellipse filling its bounding square: centre (10, 20) with radius 5
    // gives the corners (5, 15) and (15, 25).
    Shape(ctx, result, a[3], a[5],
          [&](CInstance& c) { return Collision_Ellipse(c, xc - r, yc - r, xc + r, yc + r, prec); });
}

void F_collision_ellipse(CallContext& ctx, int, const RValue* a, RValue& result) {
    const double x1 = Arg_Real(a[0]), y1 = Arg_Real(a[1]), x2 = Arg_Real(a[2]), y2 = Arg_Real(a[3]);
    const bool prec = Arg_Flag(a[5]);
    Shape(ctx, result, a[4], a[6], [&](CInstance& c) { return Collision_Ellipse(c, x1, y1, x2, y2, prec); });
}

void F_collision_line(CallContext& ctx, int, const RValue* a, RValue& result) {
    const double x1 = Arg_Real(a[0]), y1 = Arg_Real(a[1]), x2 = Arg_Real(a[2]), y2 = Arg_Real(a[3]);
    const bool prec = Arg_Flag(a[5]);
    Shape(ctx, result, a[4], a[6], [&](CInstance& c) { return Collision_Line(c, x1, y1, x2, y2, prec); });
}

CInstance* AtPosition(CallContext& ctx, double x, double y, int32_t obj) {
    // Always tests precisely and never skips the caller, unlike the collision_ functions.
    return Collision_Scan(ctx.game, obj, nullptr, [&](CInstance& c) { return Collision_Point(c, x, y, true); });
}

void F_instance_position(CallContext& ctx, int, const RValue* a, RValue& result) {
    ReturnId(result, AtPosition(ctx, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Int32(a[2])));
}

void F_position_meeting(CallContext& ctx, int, const RValue* a, RValue& result) {
    result.setReal(AtPosition(ctx, Arg_Real(a[0]), Arg_Real(a[1]), Who(ctx, Arg_Int32(a[2]))) ? 1 : 0);
}

void F_position_empty(CallContext& ctx, int, const RValue* a, RValue& result) {
    // Tests against every instance (kAll) and gives 1 only when none of them covers the point.
    result.setReal(AtPosition(ctx, Arg_Real(a[0]), Arg_Real(a[1]), kAll) ? 0 : 1);
}

void F_position_destroy(CallContext& ctx, int, const RValue* a, RValue&) {
    Instance_DestroyAt(ctx.game, Arg_Real(a[0]), Arg_Real(a[1]));
}

void F_position_change(CallContext& ctx, int, const RValue* a, RValue&) {
    const int32_t obj = Arg_Int32(a[2]);
    const bool perf = Arg_Flag(a[3]);
    // Instances whose i_marked is set are skipped; each of the others changes to obj, with perf
    // passed on to Instance_Change.
    for (CInstance* inst : Collision_AllAt(ctx.game, Arg_Real(a[0]), Arg_Real(a[1])))
        if (!inst->i_marked) Instance_Change(ctx.game, inst, obj, perf);
}

CInstance* Place(CallContext& ctx, const RValue* a, int32_t obj, bool solidOnly) {
    // Collision_Place tests the caller's own instance moved to (x, y). Without a calling instance
    // there is nothing to place, so every place_ query finds nothing, and place_free and
    // place_empty give 1.
    if (!ctx.self) return nullptr;
    return Collision_Place(ctx.game, *ctx.self, Arg_Real(a[0]), Arg_Real(a[1]), obj, solidOnly);
}

void F_instance_place(CallContext& ctx, int, const RValue* a, RValue& result) {
    ReturnId(result, Place(ctx, a, Arg_Int32(a[2]), false));
}

void F_place_meeting(CallContext& ctx, int, const RValue* a, RValue& result) {
    result.setReal(Place(ctx, a, Who(ctx, Arg_Int32(a[2])), false) ? 1 : 0);
}

void F_place_free(CallContext& ctx, int, const RValue* a, RValue& result) {
    // place_free counts only solid instances (solidOnly true), while place_empty counts all of
    // them.
    result.setReal(Place(ctx, a, kAll, true) ? 0 : 1);
}

void F_place_empty(CallContext& ctx, int, const RValue* a, RValue& result) {
    result.setReal(Place(ctx, a, kAll, false) ? 0 : 1);
}

// The third column is the argument count each function is registered with.
constexpr FunctionDef kCollisionFunctions[] = {
    {"collision_point", F_collision_point, 5},
    {"collision_rectangle", F_collision_rectangle, 7},
    {"collision_circle", F_collision_circle, 6},
    {"collision_ellipse", F_collision_ellipse, 7},
    {"collision_line", F_collision_line, 7},
    {"instance_position", F_instance_position, 3},
    {"position_meeting", F_position_meeting, 3},
    {"position_empty", F_position_empty, 2},
    {"position_destroy", F_position_destroy, 2},
    {"position_change", F_position_change, 4},
    {"instance_place", F_instance_place, 3},
    {"place_meeting", F_place_meeting, 3},
    {"place_free", F_place_free, 2},
    {"place_empty", F_place_empty, 2},
};

}  // namespace

void Functions_RegisterCollision(FunctionRegistry& registry) {
    registry.AddTable(kCollisionFunctions);
}

}  // namespace brindle

// Motion functions: random and snapped moves, moving to contact or out of collisions, bouncing,
// wrapping, setting motion and measuring distances.
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "world/collision.h"
#include "world/motion.h"

namespace brindle {

namespace {

void F_move_random(CallContext& ctx, int, const RValue* a, RValue&) {
    // Both arguments are read as 32-bit integers before being passed on.
    if (ctx.self) Motion_Random(ctx.game, *ctx.self, Arg_Int32(a[0]), Arg_Int32(a[1]));
}

void F_place_snapped(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(0);
    if (!ctx.self) return;
    const double hs = Arg_Real(a[0]), vs = Arg_Real(a[1]);
    // A grid size that is zero, negative or NaN fails the > 0 test and counts as aligned. For
    // example, x = 33 with hs = 16 gives 33 / 16 = 2.0625, which rounds to 2, so 32 is the nearest
    // grid line; the gap of 1 is not under 0.001, so the result is 0.
    const bool okx = !(hs > 0) || std::fabs(ctx.self->i_x - hs * std::nearbyint(ctx.self->i_x / hs)) < 0.001;
    const bool oky = !(vs > 0) || std::fabs(ctx.self->i_y - vs * std::nearbyint(ctx.self->i_y / vs)) < 0.001;
    r.setReal(okx && oky ? 1 : 0);
}

void F_move_snap(CallContext& ctx, int, const RValue* a, RValue&) {
    if (ctx.self) Motion_Snap(*ctx.self, Arg_Real(a[0]), Arg_Real(a[1]));
}

void F_move_towards_point(CallContext& ctx, int, const RValue* a, RValue&) {
    if (ctx.self) Motion_TowardsPoint(*ctx.self, Arg_Real(a[0]), Arg_Real(a[1]), Arg_Real(a[2]));
}

// all chooses between testing against all instances or only solid ones, and contact chooses
// between moving into contact or moving out of a collision.
void ContactOrOutside(CallContext& ctx, const RValue* a, bool all, bool contact) {
    if (ctx.self)
        Motion_Contact(ctx.game, *ctx.self, Arg_Real(a[0]), Arg_Real(a[1]), all, contact);
}
void F_move_contact_solid(CallContext& c, int, const RValue* a, RValue&) {
    ContactOrOutside(c, a, false, true);
}
void F_move_contact_all(CallContext& c, int, const RValue* a, RValue&) {
    ContactOrOutside(c, a, true, true);
}
void F_move_outside_solid(CallContext& c, int, const RValue* a, RValue&) {
    ContactOrOutside(c, a, false, false);
}
void F_move_outside_all(CallContext& c, int, const RValue* a, RValue&) {
    ContactOrOutside(c, a, true, false);
}

void F_move_contact(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!ctx.self) return;
    // If the current position is free, the instance moves into contact; if it already collides,
    // contact is false and it moves outside instead. The direction is args[0], and -1 is passed as
    // the second value.
    const bool free = Motion_Free(ctx.game, *ctx.self, ctx.self->i_x, ctx.self->i_y);
    Motion_Contact(ctx.game, *ctx.self, Arg_Real(a[0]), -1, false, free);
}

void F_move_bounce_solid(CallContext& ctx, int, const RValue* a, RValue&) {
    if (ctx.self) Motion_Bounce(ctx.game, *ctx.self, Arg_Flag(a[0]), false);
}
void F_move_bounce_all(CallContext& ctx, int, const RValue* a, RValue&) {
    if (ctx.self) Motion_Bounce(ctx.game, *ctx.self, Arg_Flag(a[0]), true);
}

void F_move_wrap(CallContext& ctx, int, const RValue* a, RValue&) {
    // The room size is needed for the wrap bounds, so without a room nothing happens.
    if (!ctx.self || !ctx.game.world.room) return;
    CInstance& s = *ctx.self;
    const double m = Arg_Real(a[2]);
    const double W = ctx.game.world.room->r_width, H = ctx.game.world.room->r_height;
    double x = s.i_x, y = s.i_y;
    if (Arg_Flag(a[0])) {
        // The margin widens the room on both sides, and a jump of W + 2m keeps the position inside
        // [-m, W + m]. For example, W = 640, m = 16 and x = -20 becomes 652, which is not above
        // 656, so the second test leaves it there.
        if (x < -m) x += W + 2 * m;
        if (x > W + m) x -= W + 2 * m;
    }
    if (Arg_Flag(a[1])) {
        if (y < -m) y += H + 2 * m;
        if (y > H + m) y -= H + 2 * m;
    }
    // The position is written once, after both axes, whether or not anything wrapped.
    s.SetPosition(x, y);
}

void F_motion_set(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!ctx.self) return;
    // The direction is set before the speed, and both values come straight from the arguments.
    ctx.self->SetDirection(Arg_Real(a[0]));
    ctx.self->SetSpeed(Arg_Real(a[1]));
}

void F_motion_add(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!ctx.self) return;
    CInstance& s = *ctx.self;
    // Degrees are turned into radians, and sin is subtracted because y grows downward. For
    // example, direction 90 and speed 4 add 0 to hspeed and -4 to vspeed, which is a move up.
    const double d = Arg_Real(a[0]) * kDegToRad, sp = Arg_Real(a[1]);
    s.SetHSpeed(s.i_hspeed + std::cos(d) * sp);
    s.SetVSpeed(s.i_vspeed - std::sin(d) * sp);
}

void F_distance_to_point(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(0);
    if (!ctx.self) return;
    const BBox& b = ctx.self->i_bbox;
    const double x = Arg_Real(a[0]), y = Arg_Real(a[1]);
    // On each axis the gap to the bounding box is 0 while the point lies within its span. For
    // example, a box from 10 to 20 and x = 25 give dx = 5.
    const double dx = x > b.Right ? x - b.Right : (x < b.Left ? x - b.Left : 0);
    const double dy = y > b.Bottom ? y - b.Bottom : (y < b.Top ? y - b.Top : 0);
    r.setReal(std::sqrt(dx * dx + dy * dy));
}

void F_distance_to_object(CallContext& ctx, int, const RValue* a, RValue& r) {
    // 1000000 is returned when there is no calling instance or when the scan finds no match.
    r.setReal(1000000);
    if (!ctx.self) return;
    int32_t obj = Arg_Int32(a[0]);
    // kOther and kSelf are turned into concrete ids before the scan; a missing other becomes
    // kNoone.
    if (obj == kOther) obj = ctx.other ? ctx.other->i_id : kNoone;
    if (obj == kSelf) obj = ctx.self->i_id;
    const BBox& o = ctx.self->i_bbox;
    double best = 1000000;
    // The callback only records a gap and returns false, so best ends as the smallest gap over the
    // instances the scan visits.
    Collision_Scan(ctx.game, obj, ctx.self, [&](CInstance& c) {
        const BBox& b = c.i_bbox;
        // The gap between the two boxes on each axis is 0 when they overlap on that axis, so
        // touching or overlapping boxes give 0.
        const double dx = o.Right < b.Left ? b.Left - o.Right : (b.Right < o.Left ? b.Right - o.Left : 0);
        const double dy = o.Bottom < b.Top ? b.Top - o.Bottom : (b.Bottom < o.Top ? b.Bottom - o.Top : 0);
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
        return false;
    });
    r.setReal(best);
}

// move_bounce and move_bounce_solid share one handler.
constexpr FunctionDef kMotionFunctions[] = {
    {"move_random", F_move_random, 2},
    {"place_snapped", F_place_snapped, 2},
    {"move_snap", F_move_snap, 2},
    {"move_towards_point", F_move_towards_point, 3},
    {"move_contact", F_move_contact, 1},
    {"move_contact_solid", F_move_contact_solid, 2},
    {"move_contact_all", F_move_contact_all, 2},
    {"move_outside_solid", F_move_outside_solid, 2},
    {"move_outside_all", F_move_outside_all, 2},
    {"move_bounce", F_move_bounce_solid, 1},
    {"move_bounce_solid", F_move_bounce_solid, 1},
    {"move_bounce_all", F_move_bounce_all, 1},
    {"move_wrap", F_move_wrap, 3},
    {"motion_set", F_motion_set, 2},
    {"motion_add", F_motion_add, 2},
    {"distance_to_point", F_distance_to_point, 2},
    {"distance_to_object", F_distance_to_object, 1},
};

}  // namespace

void Functions_RegisterMotion(FunctionRegistry& registry) {
    registry.AddTable(kMotionFunctions);
}

}  // namespace brindle
